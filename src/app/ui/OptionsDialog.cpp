/*
 * Builds the options dialog: a tree on the left picks one of four pages, and each bound control
 * carries as its objectName the control name of an option row. Filling and saving walk the option
 * table, find each control by that name and convert by row type. The constructor builds the pages,
 * reads the store into m_options, fills the controls and shows the first page. OK copies the
 * controls into a record, writes each shown row, rereads the store and hands the result to the
 * applyOptions hook. Other hooks open folders, play the test sound, preview the title colour and
 * rebuild the items tree.
 */
#include "app/ui/OptionsDialog.h"
#include "app/DestinationFolder.h"
#include "app/OptionsTable.h"
#include "platform/system/SoundPlayer.h"
#include "settings/AppIdentity.h"
#include "settings/AppPaths.h"
#include "support/FileHelpers.h"
#include "support/TextHelpers.h"
#include "support/ui/AppIcons.h"
#include "support/ui/Dialogs.h"
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Returns the widget it was given, so creation and naming fit in one expression; the name is what
// control() later looks up.
template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QCheckBox *checkBox(const char *name, const QString &caption)
{
    return named(new QCheckBox(caption), name);
}

QLabel *heading(const QString &text)
{
    auto *label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// A sunken horizontal rule between groups of controls.
QFrame *separator()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// A colour swatch: the colour shown, its number kept in the "colour" property.
void showColour(QToolButton *swatch, int colour)
{
    // The number is turned into a colour with colorFromNumber, so it keeps the stored layout (red
    // in the low byte).
    const QColor c = colorFromNumber(colour);
    swatch->setStyleSheet(QStringLiteral("QToolButton { background-color: %1; border: 1px solid #808080; }").arg(c.name()));
    // takeFromControl and applyTitleColours read this property, not the style sheet.
    swatch->setProperty("colour", colour);
}

// A file's box: its name shown, the whole path in the tooltip and the "path" property.
void showFile(QLineEdit *box, const QString &path)
{
    // The box is read-only and shows only the name, so the saved value comes from the "path"
    // property, never from the text.
    box->setText(FileNameOfPath(path));
    box->setToolTip(path);
    box->setProperty("path", path);
}

// The options dialog's binding: by the row's type, a check box for a flag, a swatch for a
// colour, a group of buttons whose ids are the values for a choice, a combo box for a
// folder, a box showing the file's name for a file, a line or a text box for a text.
void showInControl(QObject *control, const OptionRow &row, const AppOptions &o)
{
    switch (row.type) {
    case OptionType::Flag:
        // qobject_cast gives nullptr for a control of another kind, which then stays untouched.
        if (auto *box = qobject_cast<QAbstractButton *>(control))
            box->setChecked(o.*std::get<bool AppOptions::*>(row.field));
        return;
    case OptionType::Colour:
        if (auto *swatch = qobject_cast<QToolButton *>(control))
            showColour(swatch, o.*std::get<int AppOptions::*>(row.field));
        return;
    case OptionType::Choice:
        // The QButtonGroup is a plain QObject child of its page, which is why findChild can still
        // find it.
        if (auto *group = qobject_cast<QButtonGroup *>(control))
            if (QAbstractButton *button = group->button(o.*std::get<int AppOptions::*>(row.field)))
                button->setChecked(true);
        return;
    // Number rows (the window size) have no control in the dialog.
    case OptionType::Number: return;
    case OptionType::Folder:
    case OptionType::File:
    case OptionType::Text: break;
    }
    const QString &text = o.*std::get<QString AppOptions::*>(row.field);
    // Combo boxes come first; a QLineEdit is filled differently for File rows (name only) and Text
    // rows (the whole text).
    if (auto *combo = qobject_cast<QComboBox *>(control))
        combo->setEditText(text);
    else if (auto *lines = qobject_cast<QPlainTextEdit *>(control))
        lines->setPlainText(text);
    else if (auto *line = qobject_cast<QLineEdit *>(control); line && row.type == OptionType::File)
        showFile(line, text);
    else if (line)
        line->setText(text);
}

// The control's value, as the user left it, into the record.
void takeFromControl(const QObject *control, const OptionRow &row, AppOptions &o)
{
    switch (row.type) {
    case OptionType::Flag:
        if (auto *box = qobject_cast<const QAbstractButton *>(control))
            o.*std::get<bool AppOptions::*>(row.field) = box->isChecked();
        return;
    // Reads the property that showColour set; a swatch never shown reads as 0.
    case OptionType::Colour: o.*std::get<int AppOptions::*>(row.field) = control->property("colour").toInt(); return;
    case OptionType::Choice:
        // No button chosen is the lowest value.
        if (auto *group = qobject_cast<const QButtonGroup *>(control))
            o.*std::get<int AppOptions::*>(row.field) = std::max(row.minimum, group->checkedId());
        return;
    case OptionType::Number: return;
    case OptionType::Folder:
    case OptionType::File:
    case OptionType::Text: break;
    }
    QString &text = o.*std::get<QString AppOptions::*>(row.field);
    if (auto *combo = qobject_cast<const QComboBox *>(control); combo && row.type == OptionType::Folder) {
        // A folder typed without its final "/" is that folder; an empty box is the default one.
        const QString typed = combo->currentText();
        // An empty box stores the row's default with the home put in, never an empty folder.
        text = typed.isEmpty() ? optionDefaultText(row) : WithSlash(typed);
    } else if (combo) {
        // Any combo that is not bound to a Folder row stores its text unchanged.
        text = combo->currentText();
    } else if (auto *lines = qobject_cast<const QPlainTextEdit *>(control)) {
        text = lines->toPlainText();
    } else if (auto *line = qobject_cast<const QLineEdit *>(control); line && row.type == OptionType::File) {
        // The File row takes the full path kept in the property; the box shows only the name.
        text = line->property("path").toString();
    } else if (line) {
        text = line->text();
    }
}

// The name markers a tag text may hold, shown as help under the tag boxes.
const char *const kExplanation[] = {"Explanation:", "", "[file_name] - The source file name.",
                                    "[source_extension] - The source file extension.",
                                    "[convert_extension] - The destination file extension.",
                                    "[123] - The item to convert number."};
}

// m_options starts as the caller's record, and loadOptions below overwrites the fields that come
// from the store.
OptionsDialog::OptionsDialog(const AppOptions &current, OptionsWindowHooks hooks, QWidget *parent)
    : QDialog(parent), m_options(current), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("frmOptions"));
    // Without an open hook, folders are opened with the desktop shell.
    if (!m_hooks.open)
        m_hooks.open = [](const QString &target) { OpenWithShell(target); };
    setWindowTitle(QStringLiteral("Options"));
    SetWindowIcon(this, QStringLiteral("gears"));

    // Auto-filled, so the Window colour set by applyTitleColours paints the whole title band.
    m_picTitle = named(new QFrame, "picTitle");
    m_picTitle->setAutoFillBackground(true);
    m_lblTitle = named(new QLabel(m_picTitle), "lblTitle");
    QFont titleFont = m_lblTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    m_lblTitle->setFont(titleFont);
    auto *titleLayout = new QHBoxLayout(m_picTitle);
    titleLayout->setContentsMargins(10, 6, 10, 6);
    titleLayout->addWidget(m_lblTitle);

    m_tree = named(new QTreeWidget, "tvwOptions");
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setFixedWidth(130);
    // Each node's text must equal a page's objectName, since nodeClick matches on it; the numbers
    // choose the menu icons.
    const QList<QPair<QString, int>> nodes{{QStringLiteral("General"), 7}, {QStringLiteral("Events"), 8},
                                           {QStringLiteral("View"), 10}, {QStringLiteral("IDv Tags"), 18}};
    for (const auto &[text, icon] : nodes) {
        auto *node = new QTreeWidgetItem(m_tree, QStringList{text});
        // showPage looks nodes up by this key.
        node->setData(0, Qt::UserRole, text); // the key is the text
        node->setIcon(0, menuIcon(icon));
    }
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *node) { nodeClick(node); });
    // The keyboard walks the tree as the mouse does.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *node) {
        // The signal can fire while the tree is being filled, before any page exists; the check
        // ignores it until m_pages is set.
        if (node && !m_pages.isEmpty())
            nodeClick(node);
    });

    auto *pageArea = new QWidget;
    auto *stack = new QStackedLayout(pageArea);
    // StackAll keeps every page visible to the layout, so which page shows is decided only by
    // nodeClick's show and hide.
    stack->setStackingMode(QStackedLayout::StackAll);
    // The order matches the tree's nodes, although nodeClick matches by name and not by position.
    m_pages = {buildGeneral(), buildEvents(), buildView(), buildTags()};
    for (QWidget *page : std::as_const(m_pages))
        stack->addWidget(page);

    auto *cmdCancel = named(new QPushButton(QStringLiteral("Cancel")), "cmdCancel");
    auto *cmdOK = named(new QPushButton(QStringLiteral("OK")), "cmdOK");
    // Enter in the dialog presses OK.
    cmdOK->setDefault(true);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // OK does not accept directly; saveAndClose writes the options first and accepts at the end.
    connect(cmdOK, &QPushButton::clicked, this, &OptionsDialog::saveAndClose);

    auto *middle = new QHBoxLayout;
    middle->addWidget(m_tree);
    middle->addWidget(pageArea, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdOK);
    auto *outer = new QVBoxLayout(this);
    // No side or top margins, so the title band runs to the dialog's edges.
    outer->setContentsMargins(0, 0, 0, 8);
    outer->addWidget(m_picTitle);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(8, 4, 8, 0);
    body->addLayout(middle, 1);
    body->addWidget(separator());
    body->addLayout(buttons);
    outer->addLayout(body, 1);

    ApplyBackColor(this);
    // Fill the controls from the store (over the main window's record).
    loadOptions(m_options);
    // Also paints the title from the swatch properties that were just set.
    fillControls();
    // Starts on the General page and sets the title text.
    nodeClick(m_tree->topLevelItem(0));
    // A non-empty identity colour overrides the background on pages, check boxes and radio
    // buttons.
    if (!appIdentity().BackColor.isEmpty()) {
        const QColor back = colorFromNumber(appIdentity().BackColor.toInt());
        for (QWidget *page : std::as_const(m_pages))
            SetBackground(page, back);
        for (QCheckBox *box : findChildren<QCheckBox *>())
            SetBackground(box, back);
        for (QRadioButton *button : findChildren<QRadioButton *>())
            SetBackground(button, back);
    }
    // The box offers the folder used last anywhere in the application, not the stored one.
    LoadPathHistory(m_txtToPath);
    // An empty history leaves the box empty, so the default lists folder, home expanded, is shown.
    if (m_txtToPath->currentText().isEmpty())
        m_txtToPath->setEditText(optionDefaultText(*findOptionRow(&AppOptions::ItemsListDir)));
    resize(620, 420);
}

OptionsDialog::~OptionsDialog() = default;

QWidget *OptionsDialog::buildGeneral()
{
    auto *page = named(new QWidget, "General");
    auto *v = new QVBoxLayout(page);
    v->addWidget(heading(QStringLiteral("General:")));
    v->addWidget(new QLabel(QStringLiteral("Items List Main Directory:")));
    // Its objectName matches the ItemsListDir row, which binds it as a Folder control.
    m_txtToPath = named(new QComboBox, "txtToPath");
    m_txtToPath->setEditable(true);
    m_txtToPath->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *cmdSelectPath = named(new QPushButton(QStringLiteral("...")), "cmdSelectPath");
    cmdSelectPath->setToolTip(QStringLiteral("Select a new directory"));
    cmdSelectPath->setFixedWidth(32);
    connect(cmdSelectPath, &QPushButton::clicked, this, &OptionsDialog::chooseListsFolder);
    auto *dirRow = new QHBoxLayout;
    dirRow->addWidget(m_txtToPath, 1);
    dirRow->addWidget(cmdSelectPath);
    v->addLayout(dirRow);

    auto *folderIcon = new QLabel;
    folderIcon->setPixmap(QIcon::fromTheme(QStringLiteral("folder")).pixmap(16, 16));
    // Activating the link opens the folder typed in the box, offering to create it first when it
    // is missing.
    QLabel *link = MakeLinkLabel(QStringLiteral("lnkOpenDestFolder"), QStringLiteral("Open destination folder"), page);
    link->setToolTip(QStringLiteral("Open destination folder"));
    link->setCursor(Qt::PointingHandCursor);
    connect(link, &QLabel::linkActivated, this, &OptionsDialog::openDestinationFolder);
    auto *linkRow = new QHBoxLayout;
    linkRow->addWidget(folderIcon);
    linkRow->addWidget(link);
    linkRow->addStretch(1);
    v->addLayout(linkRow);

    // Each check box's name is a row's control name, so fillControls and saveAndClose bind it with
    // no further code.
    v->addWidget(checkBox("chkOpenAddMenu", QStringLiteral("Open Add menu when click on \u2018Add\u2019")));
    v->addWidget(checkBox("chkDisplaySplash", QStringLiteral("Display splash screen")));
    v->addWidget(checkBox("chkCloseAddWindowAfterAddingFiles", QStringLiteral("Close 'Add' window after adding files")));
    v->addWidget(separator());
    v->addWidget(new QLabel(QStringLiteral("Video Player:")));
    // The two players as they are here: Qt Multimedia over the system's media framework
    // (stored as 1), and our own player over the FFmpeg libraries (stored as 0): the ids.
    auto *player = named(new QButtonGroup(page), "fraVideoPlayer");
    auto *systemPlayer = named(new QRadioButton(QStringLiteral("Based on the system media framework")),
                               "ptnBasedonMSDirectShow");
    auto *ffmpegPlayer = named(new QRadioButton(QStringLiteral("Based on FFMPEG")), "ptnBasedonFFMpeg");
    player->addButton(systemPlayer, 1);
    player->addButton(ffmpegPlayer, 0);
    v->addWidget(systemPlayer);
    v->addWidget(ffmpegPlayer);
    v->addStretch(1);
    return page;
}

QWidget *OptionsDialog::buildEvents()
{
    auto *page = named(new QWidget, "Events");
    auto *v = new QVBoxLayout(page);
    v->addWidget(heading(QStringLiteral("The default events when the converting process has done:")));
    m_chkPlaySound = checkBox("chkPlaySound", QStringLiteral("Play sound"));
    v->addWidget(m_chkPlaySound);
    // Read-only, so the path changes only through chooseSound.
    m_txtPlayAtEnd = named(new QLineEdit, "txtPlayAtEnd");
    m_txtPlayAtEnd->setReadOnly(true);
    auto *add = named(new QPushButton(QStringLiteral("Add")), "cmdAddSound");
    auto *test = named(new QPushButton(QStringLiteral("Test")), "cmdTestSound");
    // Kept in members so the toggled handler can enable and disable them.
    m_cmdAddSound = add;
    m_cmdTestSound = test;
    connect(add, &QPushButton::clicked, this, &OptionsDialog::chooseSound);
    connect(test, &QPushButton::clicked, this, &OptionsDialog::testSound);
    // Only a change of state moves the three controls; the state at load leaves them.
    connect(m_chkPlaySound, &QCheckBox::toggled, this, [this](bool on) {
        // All three follow the Play sound box together.
        for (QWidget *w : {static_cast<QWidget *>(m_txtPlayAtEnd), m_cmdAddSound, m_cmdTestSound})
            w->setEnabled(on);
    });
    auto *soundRow = new QHBoxLayout;
    soundRow->addSpacing(20);
    soundRow->addWidget(m_txtPlayAtEnd, 1);
    soundRow->addWidget(add);
    soundRow->addWidget(test);
    v->addLayout(soundRow);
    // Bound to the DesktopNotice row by its name.
    v->addWidget(checkBox("chkDesktopNotice", QStringLiteral("Desktop notification")));
    v->addWidget(separator());

    v->addWidget(checkBox("chkNoticeApp", QStringLiteral("Notice application ")));
    // Bound to the AppNotice Text row; a QPlainTextEdit keeps line breaks.
    auto *txtAppNotice = named(new QPlainTextEdit, "txtAppNotice");
    txtAppNotice->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtAppNotice->setFixedHeight(56);
    auto *testApp = named(new QPushButton(QStringLiteral("Test")), "cmdTestApp");
    auto *noticeRow = new QHBoxLayout;
    noticeRow->addSpacing(20);
    noticeRow->addWidget(txtAppNotice, 1);
    noticeRow->addWidget(testApp, 0, Qt::AlignTop);
    v->addLayout(noticeRow);
    v->addWidget(separator());

    // Both check boxes are bound to Events rows of the same names.
    v->addWidget(checkBox("chkOpenDestFolder", QStringLiteral("Open destination folder")));
    v->addWidget(checkBox("chkTurnOffComputer", QStringLiteral("Turn off computer")));
    v->addStretch(1);
    return page;
}

QWidget *OptionsDialog::buildView()
{
    auto *page = named(new QWidget, "View");
    auto *v = new QVBoxLayout(page);
    v->addWidget(heading(QStringLiteral("General view settings:")));
    v->addWidget(checkBox("chkDisplayTitle", QStringLiteral("Display Title")));
    v->addWidget(checkBox("chkDisplayGridHotTrack", QStringLiteral("Display grid hot track")));
    v->addWidget(checkBox("chkDisplayGridLine", QStringLiteral("Display grid lines")));
    v->addWidget(checkBox("chkDisplayPlayer", QStringLiteral("Display player")));
    v->addWidget(separator());

    auto *grid = new QGridLayout;
    // The swatch names bind them to the two Colour rows.
    m_picColor = named(new QToolButton, "picColor");
    m_picTextColor = named(new QToolButton, "picTextColor");
    for (QToolButton *swatch : {m_picColor, m_picTextColor}) {
        swatch->setFixedSize(48, 22);
        swatch->setCursor(Qt::PointingHandCursor);
    }
    m_picColor->setToolTip(QStringLiteral("Application Color"));
    m_picTextColor->setToolTip(QStringLiteral("Font Color"));
    // Choosing a colour updates the swatch and the title at once, before anything is saved.
    connect(m_picColor, &QToolButton::clicked, this, &OptionsDialog::chooseBackColour);
    connect(m_picTextColor, &QToolButton::clicked, this, &OptionsDialog::chooseTextColour);
    grid->addWidget(new QLabel(QStringLiteral("Application Color")), 0, 0);
    grid->addWidget(m_picColor, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Font Color")), 1, 0);
    grid->addWidget(m_picTextColor, 1, 1);
    // The empty third column takes the extra width, so the swatches keep their fixed size at the
    // left.
    grid->setColumnStretch(2, 1);
    v->addLayout(grid);
    v->addStretch(1);
    return page;
}

QWidget *OptionsDialog::buildTags()
{
    auto *page = named(new QWidget, "IDv Tags");
    auto *v = new QVBoxLayout(page);
    v->addWidget(heading(QStringLiteral("Default IDv tags:")));
    auto *form = new QGridLayout;
    // The line edits' names bind them to the three tag Text rows.
    const QList<QPair<QString, QLineEdit *>> rows{{QStringLiteral("Tag Title:"), named(new QLineEdit, "txtIDvTitle")},
                                                  {QStringLiteral("Tag Author:"), named(new QLineEdit, "txtIDvAuthor")},
                                                  {QStringLiteral("Tag Comment:"), named(new QLineEdit, "txtIDvComment")}};
    for (int i = 0; i < rows.size(); ++i) {
        form->addWidget(new QLabel(rows[i].first), i, 0);
        form->addWidget(rows[i].second, i, 1);
    }
    v->addLayout(form);
    QString explanation;
    for (const char *line : kExplanation)
        explanation += QLatin1String(line) + QStringLiteral("\r\n");
    auto *label = named(new QLabel(explanation), "lblExplanation");
    // Plain text, so the bracketed markers are shown literally and not read as markup.
    label->setTextFormat(Qt::PlainText);
    v->addSpacing(10);
    v->addWidget(label);
    v->addStretch(1);
    return page;
}

QObject *OptionsDialog::control(const OptionRow &row) const
{
    // Rows with no control name, such as the window size, give nullptr and are skipped in filling
    // and saving.
    return row.control ? findChild<QObject *>(QLatin1String(row.control)) : nullptr;
}

void OptionsDialog::fillControls()
{
    // Rows whose control is not found are skipped as well.
    for (const OptionRow &row : optionRows())
        if (QObject *c = control(row))
            showInControl(c, row, m_options);
    applyTitleColours();
}

void OptionsDialog::nodeClick(QTreeWidgetItem *node)
{
    // Hides every page, then shows the one named as the node; a node matching no page leaves all
    // of them hidden.
    for (QWidget *page : std::as_const(m_pages))
        page->hide();
    m_lblTitle->setText(node->text(0));
    for (QWidget *page : std::as_const(m_pages))
        if (page->objectName() == node->text(0))
            page->show();
    // Blocks currentItemChanged while the current item is set, since its handler would call
    // nodeClick again.
    const QSignalBlocker quiet(m_tree);
    m_tree->setCurrentItem(node);
}

void OptionsDialog::showPage(const QString &key)
{
    // An unknown key matches no node and changes nothing.
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        if (m_tree->topLevelItem(i)->data(0, Qt::UserRole).toString() == key) {
            nodeClick(m_tree->topLevelItem(i));
            return;
        }
}

void OptionsDialog::applyTitleColours()
{
    QPalette title = m_picTitle->palette();
    // Colours come from the swatch properties, not from m_options, so choices not yet saved are
    // shown.
    title.setColor(QPalette::Window, colorFromNumber(m_picColor->property("colour").toInt()));
    m_picTitle->setPalette(title);
    QPalette text = m_lblTitle->palette();
    text.setColor(QPalette::WindowText, colorFromNumber(m_picTextColor->property("colour").toInt()));
    m_lblTitle->setPalette(text);
}

void OptionsDialog::chooseListsFolder()
{
    QString folder = BrowseForFolder(QStringLiteral("Select a new directory"), m_txtToPath->currentText(), this);
    // An empty result means the browse was cancelled.
    if (folder.isEmpty())
        return;
    m_txtToPath->setEditText(WithSlash(folder));
    // Saving and then reloading puts the folder into the history shared across the application and
    // refreshes the box's list from it.
    SavePathHistory(m_txtToPath);
    LoadPathHistory(m_txtToPath);
}

void OptionsDialog::openDestinationFolder()
{
    const QString folder = WithSlash(m_txtToPath->currentText());
    // Only a folder created here is put into the history; an existing, refused or declined one is
    // not.
    if (OpenFolderOfferingToCreate(folder, m_hooks.open) == FolderOpening::Created) {
        m_txtToPath->setEditText(folder);
        SavePathHistory(m_txtToPath);
        LoadPathHistory(m_txtToPath);
    }
}

void OptionsDialog::chooseSound()
{
    FileDialogSettings settings;
    settings.Title = QStringLiteral("Select files");
    settings.Filter = {{QStringLiteral("media files (*.wav; *.mp3)"), QStringLiteral("*.wav; *.mp3")},
                       {QStringLiteral("mp3 (*.mp3)"), QStringLiteral("*.mp3")},
                       {QStringLiteral("wav (*.wav)"), QStringLiteral("*.wav")}};
    const FileDialogResult chosen = ShowOpenFileDialog(this, settings);
    if (chosen.Cancelled || chosen.Files.isEmpty())
        return;
    // The file dialog returns the folder and file names separately; joined with "/" they make the
    // path stored in the box.
    showFile(m_txtPlayAtEnd, chosen.Folder + QLatin1Char('/') + chosen.Files.first());
}

void OptionsDialog::testSound()
{
    // With no sound hook, Test does nothing.
    if (m_hooks.sound)
        m_hooks.sound->playAsync(m_txtPlayAtEnd->property("path").toString());
}

void OptionsDialog::chooseBackColour()
{
    const int colour = ShowColorDialog(this);
    // -1 means the colour dialog was cancelled, and the swatch keeps its colour.
    if (colour == -1)
        return;
    showColour(m_picColor, colour);
    applyTitleColours();
}

void OptionsDialog::chooseTextColour()
{
    const int colour = ShowColorDialog(this);
    if (colour == -1)
        return;
    showColour(m_picTextColor, colour);
    applyTitleColours();
    // The caller can show the new text colour at once, before OK.
    if (m_hooks.previewTitleText)
        m_hooks.previewTitleText(colour);
}

void OptionsDialog::saveAndClose()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Starts from m_options, so rows without a control keep their loaded values.
    AppOptions chosen = m_options;
    for (const OptionRow &row : optionRows())
        if (const QObject *c = control(row))
            takeFromControl(c, row, chosen);
    const QString folder = chosen.ItemsListDir;
    // m_options still holds the folder read from the store at construction, so this tells whether
    // the user changed it.
    const bool folderChanged = folder != m_options.ItemsListDir;
    // Every row the dialog shows, in the table's order; the tree is rebuilt from a new
    // items-list folder before that folder is stored.
    for (const OptionRow &row : optionRows()) {
        if (!control(row))
            continue;
        // The tree is rebuilt from the new folder before that folder is written, and only when it
        // changed.
        if (row.field == OptionField(&AppOptions::ItemsListDir) && folderChanged && m_hooks.rebuildItemsTree)
            m_hooks.rebuildItemsTree(folder);
        writeOption(row, chosen);
    }

    // Rereads every row, so the record passed on holds what the store now has.
    loadOptions(m_options);
    // The chosen folder is applied even when the store did not take it.
    m_options.ItemsListDir = folder;
    if (m_hooks.applyOptions)
        m_hooks.applyOptions(m_options);
    // The wait cursor is removed before the dialog closes.
    QApplication::restoreOverrideCursor();
    accept();
}

void OptionsDialog::done(int result)
{
    // A Test sound ends with the dialog, however it closes.
    if (m_hooks.sound)
        m_hooks.sound->stop();
    // The base class closes the dialog after the test sound is stopped.
    QDialog::done(result);
}

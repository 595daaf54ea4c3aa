/*
 * Builds the gavs_frmMain window, which holds video files in an ItemsList shown through an
 * ItemsGrid and effect texts in a three-column QTableWidget, and writes both out as a script
 * through CreateAVS. Effect rows come from gavs_frmFilters dialogs through storeEffect, or from an
 * existing script through GetAVSFile. Run, SaveAsAVS and cmdAdd_Click each rebuild the script from
 * the current rows and g_bAudioDubEx before writing it. A one-second timer polls
 * IsAviSynthInstalled; the visibility of m_messageBar it sets makes the top toolbar open help and
 * makes cmdAdd_Click ask before saving. Model signals keep the empty-list panels in step with both
 * lists.
 */
#include "effects/ui/gavs_frmMain.h"

#include "effects/EffectsScript.h"
#include "effects/ui/gavs_frmFilters.h"
#include "items/ItemColumns.h"
#include "items/ItemsList.h"
#include "items/ItemsListFile.h"
#include "items/ui/ItemsGrid.h"
#include "platform/framesrv/FrameServer.h"
#include "platform/system/Shell.h"
#include "settings/AppPaths.h"
#include "support/FileHelpers.h"
#include "support/Prompt.h"
#include "effects/ui/EffectIcons.h"
#include "support/ui/Dialogs.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString Ready = QStringLiteral("Ready.");
const QString HelpAbout = QStringLiteral("About Video Effects.html");
const QString HelpRequirements = QStringLiteral("Video Effects REQ.html");

// Example: 0x000000FF gives "rgb(255, 0, 0)", since red is taken from the lowest byte and bits
// from 24 up are dropped.
QString colourName(int stored) // red in the lowest byte
{
    return QStringLiteral("rgb(%1, %2, %3)").arg(stored & 0xFF).arg((stored >> 8) & 0xFF).arg((stored >> 16) & 0xFF);
}

// A list's panel that says what to do while it is empty, over the list's rows.
QLabel *emptyPanel(const QString &name, const QString &text, QAbstractItemView *grid)
{
    // The label is placed on the viewport, so it covers only the rows area and not the headers.
    auto *label = new QLabel(text, grid->viewport());
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    // Lets clicks reach the grid's viewport while the panel is shown.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    (new QVBoxLayout(grid->viewport()))->addWidget(label);
    return label;
}
} // namespace

// The window deletes itself on close, and the setup is copied into m_setup.
gavs_frmMain::gavs_frmMain(const EffectsSetup &setup, QWidget *parent) : QMainWindow(parent, Qt::Window), m_setup(setup)
{
    setObjectName(QStringLiteral("gavs_frmMain"));
    setWindowTitle(QStringLiteral("Video Effects"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Sets the background only for a stored colour of zero or more; -1 keeps the style's own.
    if (m_setup.backColor >= 0)
        setStyleSheet(QStringLiteral("gavs_frmMain { background: %1; }").arg(colourName(m_setup.backColor)));

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->addWidget(buildHeader());

    // The video list.
    auto *lblVideo = new QLabel(QStringLiteral("Video List:"), central);
    lblVideo->setObjectName(QStringLiteral("lblVideoList"));
    m_tlbrTop = new QToolBar(central);
    m_tlbrTop->setObjectName(QStringLiteral("tlbrTop"));
    m_tlbrTop->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Every top-toolbar action, Help included, opens the requirements page instead of its command
    // while m_messageBar is shown.
    const auto topButton = [&](const QString &caption, const QString &tip, int icon, const std::function<void()> &run) {
        QAction *a = m_tlbrTop->addAction(effectIcon(icon), caption);
        a->setToolTip(tip);
        connect(a, &QAction::triggered, this, [this, run] {
            // While the frame server is missing, the toolbar explains why instead.
            if (m_messageBar->isVisible())
                showHelpTopic(HelpRequirements);
            else
                run();
        });
    };
    topButton(QStringLiteral("Add Video File(s)"), QStringLiteral("Add Direct Show Video File(s)"), 2, [this] { AddVideoFiles(); });
    topButton(QStringLiteral("Remove"), QStringLiteral("Remove Item"), 3, [this] { RemoveVideoFiles(); });
    m_tlbrTop->addSeparator();
    topButton(QStringLiteral("Move Up"), QStringLiteral("Move Item Up"), 0, [this] { MoveVideoFile(-1); });
    topButton(QStringLiteral("Move Down"), QStringLiteral("Move Item Down"), 1, [this] { MoveVideoFile(1); });
    m_tlbrTop->addSeparator();
    topButton(QStringLiteral("Help"), QStringLiteral("Help"), 12, [this] { Help(); });

    // The list and grid here are built from only the list and parent, with no settings from
    // m_setup.
    m_videoList = new ItemsList(this);
    m_cGrid1 = new ItemsGrid(m_videoList, central);
    m_cGrid1->setObjectName(QStringLiteral("cGrid1"));
    // Leaves six columns visible (include, type, file, time, size and range) and hides the rest.
    for (int c = 0; c < ItemColumnCount; ++c)
        m_cGrid1->setColumnHidden(c, !(c == COL_INC || c == COL_TYPE || c == COL_FILE || c == COL_TIME || c == COL_SIZE || c == COL_RANGE));
    m_cGrid1->setColumnWidth(COL_FILE, 180);
    m_cGrid1->setColumnWidth(COL_SIZE, 80);
    m_cGrid1->verticalHeader()->setDefaultSectionSize(28);
    // Dropped paths pass the same AddableFiles filter as chosen ones; an empty result adds
    // nothing.
    connect(m_cGrid1, &ItemsGrid::filesDropped, this, [this](const QStringList &paths) {
        const QStringList files = AddableFiles(paths);
        if (!files.isEmpty())
            AddVideoFilesToList(files, m_cGrid1, this, m_setup.adding);
    });
    m_videoEmpty = emptyPanel(QStringLiteral("picVideoEmpty"), QStringLiteral("Add video files to here."), m_cGrid1);

    // The effects list.
    auto *lblEffects = new QLabel(QStringLiteral("Effects List:"), central);
    lblEffects->setObjectName(QStringLiteral("lblEffectsList"));
    m_cToolbar1 = new QToolBar(central);
    m_cToolbar1->setObjectName(QStringLiteral("cToolbar1"));
    m_cToolbar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_effectsMenu = new QMenu(this);
    m_effectsMenu->setObjectName(QStringLiteral("mnuEffects"));
    // Adds one menu entry per effect page, each opening the editor on that page and appending what
    // it confirms.
    for (const QString &page : EffectPages())
        m_effectsMenu->addAction(effectIcon(EffectPageIcon(page)), page, this, [this, page] { OpenEffect(page); });
    auto *effects = new QToolButton(m_cToolbar1);
    effects->setObjectName(QStringLiteral("cmdEffects"));
    effects->setText(QStringLiteral("Effects"));
    effects->setToolTip(QStringLiteral("Effects List"));
    effects->setIcon(effectIcon(20));
    effects->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    effects->setMenu(m_effectsMenu);
    // The button only opens the menu. AddVideoFiles looks it up by the name "cmdEffects", so the
    // name must stay.
    effects->setPopupMode(QToolButton::InstantPopup);
    m_cToolbar1->addWidget(effects);
    // These actions run even while the frame server is missing.
    const auto effectButton = [&](const QString &caption, const QString &tip, int icon, const std::function<void()> &run) {
        QAction *a = m_cToolbar1->addAction(effectIcon(icon), caption);
        a->setToolTip(tip);
        connect(a, &QAction::triggered, this, run);
    };
    // The toolbar opens the editor non-modally, while a double click opens it modally.
    effectButton(QStringLiteral("Edit"), QStringLiteral("Edit Effect"), 8, [this] { EditEffect(false); });
    effectButton(QStringLiteral("Remove"), QStringLiteral("Remove Effect"), 3, [this] { RemoveEffects(); });
    m_cToolbar1->addSeparator();
    effectButton(QStringLiteral("Run"), QStringLiteral("Test"), 19, [this] { Run(); });
    m_cToolbar1->addSeparator();
    effectButton(QStringLiteral("Save As AVS"), QStringLiteral("Save As..."), 5, [this] { SaveAsAVS(); });

    // Column 0 shows the icon and keeps its number in Qt::UserRole, column 1 holds the text that
    // goes into the script, and column 2 is a hidden empty cell.
    m_cGrid2 = new QTableWidget(0, 3, central);
    m_cGrid2->setObjectName(QStringLiteral("cGrid2"));
    m_cGrid2->setHorizontalHeaderLabels({QStringLiteral(" "), QStringLiteral("Effect"), QString()});
    m_cGrid2->setColumnWidth(0, 32);
    m_cGrid2->setColumnWidth(1, 400);
    m_cGrid2->setColumnHidden(2, true);
    m_cGrid2->horizontalHeader()->setStretchLastSection(false);
    m_cGrid2->verticalHeader()->hide();
    m_cGrid2->verticalHeader()->setDefaultSectionSize(24);
    m_cGrid2->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Text is changed only through the editor, never typed into the cell.
    m_cGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(m_cGrid2, &QTableWidget::cellDoubleClicked, this, [this] { EditEffect(true); });
    m_effectsEmpty = emptyPanel(QStringLiteral("picEffectsEmpty"), QStringLiteral("Add video effects to here."), m_cGrid2);

    auto *buttons = new QHBoxLayout;
    auto *add = new QPushButton(QStringLiteral("Add"), central);
    add->setObjectName(QStringLiteral("cmdAdd"));
    auto *exit = new QPushButton(QStringLiteral("Exit"), central);
    exit->setObjectName(QStringLiteral("cmdExit"));
    connect(add, &QPushButton::clicked, this, &gavs_frmMain::cmdAdd_Click);
    connect(exit, &QPushButton::clicked, this, &gavs_frmMain::close);
    buttons->addStretch(1);
    buttons->addWidget(add);
    buttons->addWidget(exit);

    layout->addWidget(lblVideo);
    layout->addWidget(m_tlbrTop);
    layout->addWidget(m_cGrid1, 1);
    layout->addWidget(lblEffects);
    layout->addWidget(m_cToolbar1);
    layout->addWidget(m_cGrid2, 1);
    layout->addLayout(buttons);
    setCentralWidget(central);

    m_status = new QStatusBar(this);
    m_statusPanel = new QLabel(Ready, m_status);
    m_statusPanel->setObjectName(QStringLiteral("lblStatusPanel1"));
    m_status->addWidget(m_statusPanel, 1);
    // Lets checkFrameServer write a link here, whose activation opens the requirements page.
    m_statusPanel->setTextFormat(Qt::RichText);
    setStatusBar(m_status);
    connect(m_statusPanel, &QLabel::linkActivated, this, [this] { showHelpTopic(HelpRequirements); });

    // Checks every second until the frame server is found; the first check runs one second after
    // construction.
    m_check = new QTimer(this);
    m_check->setInterval(1000);
    connect(m_check, &QTimer::timeout, this, &gavs_frmMain::checkFrameServer);
    m_check->start();
    // The empty-list panels follow the rows, whoever changed them.
    for (QAbstractItemModel *model : {static_cast<QAbstractItemModel *>(m_videoList->model()), m_cGrid2->model()}) {
        // Insert, remove and reset can each change a row count, so each refreshes both panels.
        connect(model, &QAbstractItemModel::rowsInserted, this, &gavs_frmMain::updatePanels);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &gavs_frmMain::updatePanels);
        connect(model, &QAbstractItemModel::modelReset, this, &gavs_frmMain::updatePanels);
    }
    resize(640, 600);
    // Sets the first panel state, since no model signal has fired yet.
    updatePanels();
}

gavs_frmMain::~gavs_frmMain()
{
    // The lists empty themselves as the window is taken apart; the panels are gone by then.
    m_videoList->model()->disconnect(this);
    m_cGrid2->model()->disconnect(this);
}

QWidget *gavs_frmMain::buildHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("picTitle"));
    auto *layout = new QVBoxLayout(header);
    auto *title = new QLabel(QStringLiteral("Video Effects (AVS File Creator)"), header);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    // Example: a 9-point font becomes 11.7 points.
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    title->setFont(bold);
    auto *subtitle = new QLabel(QStringLiteral("Add many effects to your destination video files using this fast AVS (AviSynth) File Creator."), header);
    subtitle->setObjectName(QStringLiteral("lblSubTitle"));
    subtitle->setWordWrap(true);
    layout->addWidget(title);
    layout->addWidget(subtitle);
    // The header is recoloured only when an app colour is stored; an unset font colour of -1
    // becomes 0, that is "rgb(0, 0, 0)".
    if (m_setup.appColor >= 0) {
        header->setAutoFillBackground(true);
        header->setStyleSheet(QStringLiteral("#picTitle { background: %1; } QLabel { color: %2; }")
                                  .arg(colourName(m_setup.appColor), colourName(std::max(0, m_setup.appFontColor))));
    }
    // Only checkFrameServer changes this bar's visibility, and the other methods read it as "frame
    // server missing".
    m_messageBar = MakeLinkLabel(QStringLiteral("picMessage"),
                                 QStringLiteral("AviSynth is not installed on this machine. Click here for more details..."), header);
    m_messageBar->setToolTip(QStringLiteral("This functionality of the software may not work correctly. Click here for more details..."));
    connect(m_messageBar, &QLabel::linkActivated, this, [this] { showHelpTopic(HelpRequirements); });
    m_messageBar->hide();
    layout->addWidget(m_messageBar);
    return header;
}

void gavs_frmMain::checkFrameServer()
{
    // Stops the timer once the frame server is found, so the window does not check again.
    if (IsAviSynthInstalled()) {
        m_messageBar->hide();
        m_statusPanel->setText(Ready);
        m_check->stop();
        return;
    }
    // Until then, each tick shows the bar again and sets the status link.
    m_messageBar->show();
    m_statusPanel->setText(QStringLiteral("<a href=\"help\">* AviSynth is not installed on this machine. Click here for more details... *</a>"));
}

// Help pages are files under help/ in AppPaths::home(), passed to OpenWithShell.
void gavs_frmMain::showHelpTopic(const QString &topic) { OpenWithShell(AppPaths::home() + QStringLiteral("help/") + topic); }

void gavs_frmMain::updatePanels()
{
    m_videoEmpty->setVisible(m_videoList->rowCount() == 0);
    m_effectsEmpty->setVisible(m_cGrid2->rowCount() == 0);
}

// Collects each row's Source in list order, so the script lists sources as the grid shows them.
QStringList gavs_frmMain::sources() const
{
    QStringList paths;
    for (int r = 0; r < m_videoList->rowCount(); ++r)
        paths << m_videoList->row(r).Source;
    return paths;
}

QString gavs_frmMain::CreateAVS() const
{
    QStringList effects;
    // Every row has a column-1 item from addEffectRow, so item() is not null here.
    for (int r = 0; r < m_cGrid2->rowCount(); ++r)
        effects << m_cGrid2->item(r, 1)->text();
    // The :: selects the namespace-scope CreateAVS; unqualified, the name would resolve to this
    // member.
    return ::CreateAVS(sources(), effects, g_bAudioDubEx);
}

void gavs_frmMain::AddVideoFiles()
{
    FileDialogSettings settings;
    settings.Filter = SupportedInputFilterPairs();
    settings.Title = QStringLiteral("Add video files");
    const FileDialogResult result = ShowOpenFileDialog(this, settings);
    if (result.Cancelled)
        return;
    QStringList paths;
    // Joins the dialog's folder and each name through WithSlash into a full path.
    for (const QString &name : result.Files)
        paths << WithSlash(result.Folder) + name;
    const QStringList files = AddableFiles(paths);
    if (!files.isEmpty())
        AddVideoFilesToList(files, m_cGrid1, this, m_setup.adding);
    // Checks the whole list, so the menu also opens when all new files were rejected but earlier
    // rows remain. The 10 ms single shot lets this handler return before the menu pops up.
    if (m_videoList->rowCount() > 0)
        QTimer::singleShot(10, this, [this] {
            if (auto *button = findChild<QToolButton *>(QStringLiteral("cmdEffects")))
                button->showMenu();
        });
}

void gavs_frmMain::RemoveVideoFiles()
{
    const QList<int> rows = m_cGrid1->selectedRows();
    if (rows.isEmpty())
        return;
    // Remove returns the row to select afterwards; a negative value selects nothing.
    const int next = m_videoList->Remove(rows, m_cGrid1->selectedRow());
    if (next >= 0)
        m_cGrid1->selectCell(next, COL_FILE);
}

void gavs_frmMain::MoveVideoFile(int step)
{
    const int selected = m_cGrid1->selectedRow();
    if (selected < 0)
        return;
    // Both moves return the row's new index, which the selection then follows.
    const int moved = step < 0 ? m_videoList->MoveUp(selected) : m_videoList->MoveDown(selected);
    m_cGrid1->selectCell(moved, COL_FILE);
}

void gavs_frmMain::Help() { showHelpTopic(HelpAbout); }

// Fills all three columns of the new row, so later item(row, n) lookups find an item.
void gavs_frmMain::addEffectRow(const QString &text, int icon)
{
    const int row = m_cGrid2->rowCount();
    m_cGrid2->insertRow(row);
    auto *iconItem = new QTableWidgetItem(effectIcon(icon), QString());
    // Keeps the icon number with the cell so that an edit can replace it.
    iconItem->setData(Qt::UserRole, icon);
    m_cGrid2->setItem(row, 0, iconItem);
    m_cGrid2->setItem(row, 1, new QTableWidgetItem(text));
    m_cGrid2->setItem(row, 2, new QTableWidgetItem());
}

void gavs_frmMain::selectEffect(int row)
{
    // Ignores rows outside the table, such as -1 after every row is gone.
    if (row >= 0 && row < m_cGrid2->rowCount())
        m_cGrid2->selectRow(row);
}

// Replaces the current row only when edit is set and a row is current; otherwise it appends the
// effect.
void gavs_frmMain::storeEffect(const QString &text, int icon, bool audioDubEx, bool edit)
{
    // Only a WavSource effect sets g_bAudioDubEx; any other effect keeps the value from the last
    // WavSource.
    if (EffectFunctionName(text) == QLatin1String("WavSource"))
        g_bAudioDubEx = audioDubEx;
    const int selected = m_cGrid2->currentRow();
    if (edit && selected >= 0) {
        m_cGrid2->item(selected, 1)->setText(text);
        m_cGrid2->item(selected, 0)->setIcon(effectIcon(icon));
        m_cGrid2->item(selected, 0)->setData(Qt::UserRole, icon);
    } else {
        addEffectRow(text, icon);
        // Selects the appended row so the next Edit targets it.
        selectEffect(m_cGrid2->rowCount() - 1);
    }
}

void gavs_frmMain::OpenEffect(const QString &page)
{
    // The editor is a stack object that lasts only through exec(), so m_editor is set for exactly
    // that span and then cleared.
    gavs_frmFilters editor(this);
    m_editor = &editor;
    editor.showPage(page);
    // Appends a row on every effectConfirmed, so one dialog can add several effects.
    connect(&editor, &gavs_frmFilters::effectConfirmed, this,
            [this](const QString &text, int icon, bool dubEx) { storeEffect(text, icon, dubEx, false); });
    editor.exec();
    m_editor = nullptr;
}

void gavs_frmMain::EditEffect(bool modal)
{
    // Works on the current row only and returns when there is none.
    const int row = m_cGrid2->currentRow();
    if (m_cGrid2->rowCount() == 0 || row < 0)
        return;
    auto *editor = new gavs_frmFilters(this);
    // The editor deletes itself on close, which the non-modal path needs because it returns at
    // once.
    editor->setAttribute(Qt::WA_DeleteOnClose);
    m_editor = editor;
    // Resets m_editor only while it still names this editor, since a newer editor may have
    // replaced it.
    connect(editor, &QObject::destroyed, this, [this, editor] {
        if (m_editor == editor)
            m_editor = nullptr;
    });
    // Starts the editor from the row's text and g_bAudioDubEx.
    editor->SetFunction(m_cGrid2->item(row, 1)->text(), g_bAudioDubEx);
    connect(editor, &gavs_frmFilters::effectConfirmed, this,
            [this](const QString &text, int icon, bool dubEx) { storeEffect(text, icon, dubEx, true); });
    if (modal)
        editor->exec();
    else
        editor->show();
}

void gavs_frmMain::RemoveEffects()
{
    QList<int> rows;
    for (const QModelIndex &index : m_cGrid2->selectionModel()->selectedRows())
        rows << index.row();
    if (rows.isEmpty())
        return;
    // Sorting from the highest index down lets each removal leave the lower indexes in place.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    // Example: removing rows 1 and 3 of 4 leaves 2 rows and selects min(1, 1) = 1. Removing row 3
    // of 4 selects min(3, 2) = 2. An emptied table gives -1, and nothing is selected.
    for (int r : rows)
        m_cGrid2->removeRow(r);
    // As in the items list: the row that took the first removed row's place.
    selectEffect(std::min(rows.last(), m_cGrid2->rowCount() - 1));
}

void gavs_frmMain::Run()
{
    // Rewrites effects.avs under AppPaths::home() on every test run.
    const QString path = AppPaths::home() + QStringLiteral("effects.avs");
    SaveTextFile(CreateAVS(), path);
    // With no play callback set, the script is only written.
    if (m_setup.play)
        m_setup.play(path);
}

// An empty return means the dialog was cancelled, gave no file, or the overwrite was refused, and
// every caller then stops.
QString gavs_frmMain::askScriptPath()
{
    FileDialogSettings settings;
    settings.Title = QStringLiteral("Save as AVS file");
    settings.Filter = {{QStringLiteral("AviSynth File (*.avs)"), QStringLiteral("*.avs")}};
    settings.DefaultExtension = QStringLiteral("avs");
    const FileDialogResult result = ShowSaveFileDialog(this, settings, QString());
    if (result.Cancelled || result.Files.isEmpty())
        return {};
    const QString path = result.Files.first();
    if (QFileInfo::exists(path)
        && askQuestion(QStringLiteral("The file ") + path + QStringLiteral(" is already exists, overwrite it?"), PromptButtons::YesNo)
               != PromptAnswer::Yes)
        return {};
    return path;
}

void gavs_frmMain::SaveAsAVS()
{
    const QString path = askScriptPath();
    if (!path.isEmpty())
        SaveTextFile(CreateAVS(), path);
}

void gavs_frmMain::cmdAdd_Click()
{
    // With the frame server missing, OK shows the requirements page and stops, while Cancel
    // continues to save and add.
    if (m_messageBar->isVisible()) {
        const QString text = QStringLiteral("AviSynth is not installed on this machine. The AVS script file may not be converted by the program. ")
                             + QStringLiteral("\r\n\r\nClick OK for more details...");
        if (askQuestion(text, PromptButtons::OkCancel) == PromptAnswer::Ok) {
            showHelpTopic(HelpRequirements);
            return;
        }
    }
    if (m_videoList->rowCount() == 0) {
        showMessage(QStringLiteral("Files list is empty."));
        return;
    }
    const QString path = askScriptPath();
    if (path.isEmpty())
        return;
    SaveTextFile(CreateAVS(), path);
    // Puts the saved script into the main window's grid as a new item, if a grid was given.
    if (m_setup.mainGrid)
        AddVideoFilesToList({path}, m_setup.mainGrid, m_setup.mainWindow, m_setup.adding);
    // Closing deletes the window through WA_DeleteOnClose.
    close();
}

void gavs_frmMain::GetAVSFile(const QString &path)
{
    const AvsContents contents = ReadAVSText(ReadTextFile(path));
    // Clears both lists first, so loading a script replaces their rows.
    m_videoList->model()->clear();
    if (!contents.sources.isEmpty())
        AddVideoFilesToList(contents.sources, m_cGrid1, this, m_setup.adding);
    m_cGrid2->setRowCount(0);
    // Derives each row's icon number from the effect text, since the script carries no icon.
    for (const QString &effect : contents.effects)
        addEffectRow(effect, GetIconEffectIdByName(effect));
    // Selects the first effect; nothing is selected when the script has no effects.
    selectEffect(0);
}

void gavs_frmMain::keyPressEvent(QKeyEvent *event)
{
    // Escape closes, and so deletes, the window; other keys go to QMainWindow.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

gavs_frmMain *ShowEffectsWindow(const EffectsSetup &setup, const QString &script, QWidget *owner)
{
    // The wait cursor spans construction and script loading and is restored before show(), pairing
    // each set with one restore.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto *window = new gavs_frmMain(setup, owner);
    if (!script.isEmpty())
        window->GetAVSFile(script);
    QApplication::restoreOverrideCursor();
    window->show();
    return window;
}

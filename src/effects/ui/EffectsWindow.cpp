/*
 * Builds the effects window, which keeps video files in an ItemsList shown through an ItemsGrid
 * and effect texts in a three-column QTableWidget, then turns both into a script. Effect rows come
 * from EffectEditor dialogs through storeEffect, or from an existing script through GetAVSFile.
 * buildEffectsScript reads the sources and effect texts in row order, together with m_audioDubEx,
 * each time Run, SaveAsAVS or addToConverter writes a file. A one-second timer polls
 * IsAviSynthInstalled, and the visibility of m_messageBar it sets is the state that turns the top
 * toolbar into help links and makes addToConverter ask first. Model signals from both lists keep
 * the empty-list panels in step with the rows.
 */
#include "effects/ui/EffectsWindow.h"
#include "platform/system/ui/HelpViewer.h"

#include "effects/EffectsScript.h"
#include "effects/ui/EffectEditor.h"
#include "items/ItemColumns.h"
#include "items/ItemsList.h"
#include "items/ItemsListFile.h"
#include "items/ui/ItemsGrid.h"
#include "platform/framesrv/FrameServer.h"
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

// Example: 0x00FF8040 gives red 0x40, green 0x80 and blue 0xFF, that is "rgb(64, 128, 255)"; bits
// from 24 up are dropped.
QString colourName(int stored) // red in the lowest byte
{
    return QStringLiteral("rgb(%1, %2, %3)").arg(stored & 0xFF).arg((stored >> 8) & 0xFF).arg((stored >> 16) & 0xFF);
}

// A list's panel that says what to do while it is empty, over the list's rows.
QLabel *emptyPanel(const QString &name, const QString &text, QAbstractItemView *grid)
{
    // The label is a child of the viewport, not the grid, so it covers the rows area and stays
    // below the headers.
    auto *label = new QLabel(text, grid->viewport());
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    // Clicks pass through to the viewport underneath, so the grid still receives them while the
    // panel shows.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    (new QVBoxLayout(grid->viewport()))->addWidget(label);
    return label;
}
} // namespace

// The window deletes itself when closed, so no caller may keep its pointer past that; the setup is
// copied into m_setup.
EffectsWindow::EffectsWindow(const EffectsSetup &setup, QWidget *parent) : QMainWindow(parent, Qt::Window), m_setup(setup)
{
    // This object name is the id selector of the background style set just below, so the two
    // strings must match.
    setObjectName(QStringLiteral("gavs_frmMain"));
    setWindowTitle(QStringLiteral("Video Effects"));
    setAttribute(Qt::WA_DeleteOnClose);
    // A negative stored colour, -1 by default, leaves the background to the style.
    if (m_setup.backColor >= 0)
        setStyleSheet(QStringLiteral("#gavs_frmMain { background: %1; }").arg(colourName(m_setup.backColor)));

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->addWidget(buildHeader());

    // The video list.
    auto *lblVideo = new QLabel(QStringLiteral("Video List:"), central);
    lblVideo->setObjectName(QStringLiteral("lblVideoList"));
    m_tlbrTop = new QToolBar(central);
    m_tlbrTop->setObjectName(QStringLiteral("tlbrTop"));
    m_tlbrTop->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Every top-toolbar action runs through this wrapper, Help included: while m_messageBar is
    // shown, any of them opens the requirements page instead of its own command.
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
    // MoveVideoFile tests only the sign of the step, so -1 moves up and any positive value moves
    // down.
    topButton(QStringLiteral("Move Up"), QStringLiteral("Move Item Up"), 0, [this] { MoveVideoFile(-1); });
    topButton(QStringLiteral("Move Down"), QStringLiteral("Move Item Down"), 1, [this] { MoveVideoFile(1); });
    m_tlbrTop->addSeparator();
    topButton(QStringLiteral("Help"), QStringLiteral("Help"), 12, [this] { Help(); });

    // The list is built with the engine from m_setup.adding, and the grid is built with the look
    // from m_setup.grid.
    m_videoList = new ItemsList(m_setup.adding.engine, this);
    m_videoGrid = new ItemsGrid(m_videoList, m_setup.grid, central);
    m_videoGrid->setObjectName(QStringLiteral("cGrid1"));
    // Only six columns stay visible (include, type, file, time, size and range); every other
    // column is hidden.
    for (int c = 0; c < ItemColumnCount; ++c)
        m_videoGrid->setColumnHidden(c, !(c == COL_INC || c == COL_TYPE || c == COL_FILE || c == COL_TIME || c == COL_SIZE || c == COL_RANGE));
    m_videoGrid->setColumnWidth(COL_FILE, 180);
    m_videoGrid->setColumnWidth(COL_SIZE, 80);
    m_videoGrid->verticalHeader()->setDefaultSectionSize(28);
    // Dropped paths go through the same AddableFiles filter as the open dialog, and nothing is
    // added when none pass.
    connect(m_videoGrid, &ItemsGrid::filesDropped, this, [this](const QStringList &paths) {
        const QStringList files = AddableFiles(paths);
        if (!files.isEmpty())
            AddVideoFilesToList(files, m_videoGrid, this, m_setup.adding);
    });
    m_videoEmpty = emptyPanel(QStringLiteral("picVideoEmpty"), QStringLiteral("Add video files to here."), m_videoGrid);

    // The effects list.
    auto *lblEffects = new QLabel(QStringLiteral("Effects List:"), central);
    lblEffects->setObjectName(QStringLiteral("lblEffectsList"));
    m_effectsToolbar = new QToolBar(central);
    m_effectsToolbar->setObjectName(QStringLiteral("cToolbar1"));
    m_effectsToolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_effectsMenu = new QMenu(this);
    m_effectsMenu->setObjectName(QStringLiteral("mnuEffects"));
    // Adds one menu entry per page from EffectPages; each entry opens the editor on that page and
    // appends whatever it confirms.
    for (const QString &page : EffectPages())
        m_effectsMenu->addAction(effectIcon(EffectPageIcon(page)), page, this, [this, page] { OpenEffect(page); });
    auto *effects = new QToolButton(m_effectsToolbar);
    effects->setObjectName(QStringLiteral("cmdEffects"));
    effects->setText(QStringLiteral("Effects"));
    effects->setToolTip(QStringLiteral("Effects List"));
    effects->setIcon(effectIcon(20));
    effects->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    effects->setMenu(m_effectsMenu);
    // InstantPopup makes the whole button open the menu, with no action of its own. AddVideoFiles
    // finds this button by its object name, so that name must not change.
    effects->setPopupMode(QToolButton::InstantPopup);
    m_effectsToolbar->addWidget(effects);
    // Unlike topButton, these actions run whether or not the frame server is found.
    const auto effectButton = [&](const QString &caption, const QString &tip, int icon, const std::function<void()> &run) {
        QAction *a = m_effectsToolbar->addAction(effectIcon(icon), caption);
        a->setToolTip(tip);
        connect(a, &QAction::triggered, this, run);
    };
    // The toolbar's Edit opens the editor without blocking, while a double click on a row opens it
    // modally.
    effectButton(QStringLiteral("Edit"), QStringLiteral("Edit Effect"), 8, [this] { EditEffect(false); });
    effectButton(QStringLiteral("Remove"), QStringLiteral("Remove Effect"), 3, [this] { RemoveEffects(); });
    m_effectsToolbar->addSeparator();
    effectButton(QStringLiteral("Run"), QStringLiteral("Test"), 19, [this] { Run(); });
    m_effectsToolbar->addSeparator();
    effectButton(QStringLiteral("Save As AVS"), QStringLiteral("Save As..."), 5, [this] { SaveAsAVS(); });

    // Column 0 holds the effect's icon with its icon number in Qt::UserRole, column 1 holds the
    // effect text that goes into the script, and column 2 is an empty hidden cell.
    m_effectsGrid = new QTableWidget(0, 3, central);
    m_effectsGrid->setObjectName(QStringLiteral("cGrid2"));
    m_effectsGrid->setHorizontalHeaderLabels({QStringLiteral(" "), QStringLiteral("Effect"), QString()});
    m_effectsGrid->setColumnWidth(0, 32);
    m_effectsGrid->setColumnWidth(1, 400);
    m_effectsGrid->setColumnHidden(2, true);
    m_effectsGrid->horizontalHeader()->setStretchLastSection(false);
    m_effectsGrid->verticalHeader()->hide();
    m_effectsGrid->verticalHeader()->setDefaultSectionSize(24);
    m_effectsGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Cells are never edited in place; text changes only through the editor.
    m_effectsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(m_effectsGrid, &QTableWidget::cellDoubleClicked, this, [this] { EditEffect(true); });
    m_effectsEmpty = emptyPanel(QStringLiteral("picEffectsEmpty"), QStringLiteral("Add video effects to here."), m_effectsGrid);

    auto *buttons = new QHBoxLayout;
    auto *add = new QPushButton(QStringLiteral("Add"), central);
    add->setObjectName(QStringLiteral("cmdAdd"));
    auto *exit = new QPushButton(QStringLiteral("Exit"), central);
    exit->setObjectName(QStringLiteral("cmdExit"));
    connect(add, &QPushButton::clicked, this, &EffectsWindow::addToConverter);
    connect(exit, &QPushButton::clicked, this, &EffectsWindow::close);
    buttons->addStretch(1);
    buttons->addWidget(add);
    buttons->addWidget(exit);

    layout->addWidget(lblVideo);
    layout->addWidget(m_tlbrTop);
    layout->addWidget(m_videoGrid, 1);
    layout->addWidget(lblEffects);
    layout->addWidget(m_effectsToolbar);
    layout->addWidget(m_effectsGrid, 1);
    layout->addLayout(buttons);
    setCentralWidget(central);

    m_status = new QStatusBar(this);
    m_statusPanel = new QLabel(Ready, m_status);
    m_statusPanel->setObjectName(QStringLiteral("lblStatusPanel1"));
    m_status->addWidget(m_statusPanel, 1);
    // Rich text lets checkFrameServer put a link in this panel; activating the link opens the
    // requirements page.
    m_statusPanel->setTextFormat(Qt::RichText);
    setStatusBar(m_status);
    connect(m_statusPanel, &QLabel::linkActivated, this, [this] { showHelpTopic(HelpRequirements); });

    // Polls once a second until the frame server is found. The first check comes a second after
    // construction, so the message bar stays hidden until then.
    m_check = new QTimer(this);
    m_check->setInterval(1000);
    connect(m_check, &QTimer::timeout, this, &EffectsWindow::checkFrameServer);
    m_check->start();
    // The empty-list panels follow the rows, whoever changed them.
    for (QAbstractItemModel *model : {static_cast<QAbstractItemModel *>(m_videoList->model()), m_effectsGrid->model()}) {
        // Each of the three signals can change the row count, so each one refreshes both panels.
        connect(model, &QAbstractItemModel::rowsInserted, this, &EffectsWindow::updatePanels);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &EffectsWindow::updatePanels);
        connect(model, &QAbstractItemModel::modelReset, this, &EffectsWindow::updatePanels);
    }
    resize(640, 600);
    // Sets the panels for the starting, empty lists, because no model signal has fired yet.
    updatePanels();
}

EffectsWindow::~EffectsWindow()
{
    // The lists empty themselves as the window is taken apart; the panels are gone by then.
    m_videoList->model()->disconnect(this);
    m_effectsGrid->model()->disconnect(this);
}

QWidget *EffectsWindow::buildHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("picTitle"));
    auto *layout = new QVBoxLayout(header);
    auto *title = new QLabel(QStringLiteral("Video Effects (AVS File Creator)"), header);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    // Example: a 10-point font becomes a 13-point title.
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    title->setFont(bold);
    auto *subtitle = new QLabel(QStringLiteral("Add many effects to your destination video files using this fast AVS (AviSynth) File Creator."), header);
    subtitle->setObjectName(QStringLiteral("lblSubTitle"));
    subtitle->setWordWrap(true);
    layout->addWidget(title);
    layout->addWidget(subtitle);
    // The header colours apply only when an app colour is stored. An unset font colour of -1 is
    // clamped to 0, which colourName turns into "rgb(0, 0, 0)".
    if (m_setup.appColor >= 0) {
        header->setAutoFillBackground(true);
        header->setStyleSheet(QStringLiteral("#picTitle { background: %1; } QLabel { color: %2; }")
                                  .arg(colourName(m_setup.appColor), colourName(std::max(0, m_setup.appFontColor))));
    }
    // The bar starts hidden, and only checkFrameServer shows or hides it; other methods read its
    // visibility as "frame server missing".
    m_messageBar = MakeLinkLabel(QStringLiteral("picMessage"),
                                 QStringLiteral("AviSynth is not installed on this machine. Click here for more details..."), header);
    m_messageBar->setToolTip(QStringLiteral("This functionality of the software may not work correctly. Click here for more details..."));
    connect(m_messageBar, &QLabel::linkActivated, this, [this] { showHelpTopic(HelpRequirements); });
    m_messageBar->hide();
    layout->addWidget(m_messageBar);
    return header;
}

void EffectsWindow::checkFrameServer()
{
    // Once the frame server is found, the timer stops, so no later checks run.
    if (IsAviSynthInstalled()) {
        m_messageBar->hide();
        m_statusPanel->setText(Ready);
        m_check->stop();
        return;
    }
    // While the frame server is missing, each tick shows the bar again and rewrites the status
    // link.
    m_messageBar->show();
    m_statusPanel->setText(QStringLiteral("<a href=\"help\">* AviSynth is not installed on this machine. Click here for more details... *</a>"));
}

void EffectsWindow::showHelpTopic(const QString &topic) { ShowHelp(this, topic); }

void EffectsWindow::updatePanels()
{
    m_videoEmpty->setVisible(m_videoList->rowCount() == 0);
    m_effectsEmpty->setVisible(m_effectsGrid->rowCount() == 0);
}

// Collects the Source of every row in list order, so the script's sources follow the order shown
// in the grid.
QStringList EffectsWindow::sources() const
{
    QStringList paths;
    for (int r = 0; r < m_videoList->rowCount(); ++r)
        paths << m_videoList->row(r).Source;
    return paths;
}

QString EffectsWindow::buildEffectsScript() const
{
    QStringList effects;
    // Reads column 1 of every row; addEffectRow gives each row that item, so item() is not null
    // here.
    for (int r = 0; r < m_effectsGrid->rowCount(); ++r)
        effects << m_effectsGrid->item(r, 1)->text();
    // The leading :: reaches the namespace-scope function, since inside this member the
    // unqualified name would find the member itself.
    return ::buildEffectsScript(sources(), effects, m_audioDubEx);
}

void EffectsWindow::AddVideoFiles()
{
    FileDialogSettings settings;
    settings.Filter = SupportedInputFilterPairs();
    settings.Title = QStringLiteral("Add video files");
    const FileDialogResult result = ShowOpenFileDialog(this, settings);
    if (result.Cancelled)
        return;
    QStringList paths;
    // Joins each chosen name to the dialog's folder through WithSlash, giving one full path per
    // file.
    for (const QString &name : result.Files)
        paths << WithSlash(result.Folder) + name;
    const QStringList files = AddableFiles(paths);
    if (!files.isEmpty())
        AddVideoFilesToList(files, m_videoGrid, this, m_setup.adding);
    // Tests the whole list, not just the new files, so the menu also opens when every new file was
    // rejected but older rows exist. The 10 ms single shot shows the menu from the event loop
    // after this handler returns.
    if (m_videoList->rowCount() > 0)
        QTimer::singleShot(10, this, [this] {
            if (auto *button = findChild<QToolButton *>(QStringLiteral("cmdEffects")))
                button->showMenu();
        });
}

void EffectsWindow::RemoveVideoFiles()
{
    const QList<int> rows = m_videoGrid->selectedRows();
    if (rows.isEmpty())
        return;
    // Remove takes the selected rows and the current row and returns the row to select next; a
    // negative value leaves the selection alone.
    const int next = m_videoList->Remove(rows, m_videoGrid->selectedRow());
    if (next >= 0)
        m_videoGrid->selectCell(next, COL_FILE);
}

void EffectsWindow::MoveVideoFile(int step)
{
    const int selected = m_videoGrid->selectedRow();
    if (selected < 0)
        return;
    // Returns the row's new index, and the selection follows it there.
    const int moved = step < 0 ? m_videoList->MoveUp(selected) : m_videoList->MoveDown(selected);
    m_videoGrid->selectCell(moved, COL_FILE);
}

void EffectsWindow::Help() { showHelpTopic(HelpAbout); }

// Every row gets an item in all three columns, which later item(row, n) calls rely on.
void EffectsWindow::addEffectRow(const QString &text, int icon)
{
    const int row = m_effectsGrid->rowCount();
    m_effectsGrid->insertRow(row);
    auto *iconItem = new QTableWidgetItem(effectIcon(icon), QString());
    // Stores the icon number with the cell so storeEffect can replace it along with the picture.
    iconItem->setData(Qt::UserRole, icon);
    m_effectsGrid->setItem(row, 0, iconItem);
    m_effectsGrid->setItem(row, 1, new QTableWidgetItem(text));
    m_effectsGrid->setItem(row, 2, new QTableWidgetItem());
}

void EffectsWindow::selectEffect(int row)
{
    // Ignores rows out of range, such as -1 from an emptied list.
    if (row >= 0 && row < m_effectsGrid->rowCount())
        m_effectsGrid->selectRow(row);
}

// The edit flag chooses between replacing the current row and appending. When edit is true but no
// row is current, the effect is appended instead.
void EffectsWindow::storeEffect(const QString &text, int icon, bool audioDubEx, bool edit)
{
    // Only a WavSource effect changes m_audioDubEx; other effects leave the flag as the last
    // WavSource confirmation set it.
    if (EffectFunctionName(text) == QLatin1String("WavSource"))
        m_audioDubEx = audioDubEx;
    const int selected = m_effectsGrid->currentRow();
    if (edit && selected >= 0) {
        m_effectsGrid->item(selected, 1)->setText(text);
        m_effectsGrid->item(selected, 0)->setIcon(effectIcon(icon));
        m_effectsGrid->item(selected, 0)->setData(Qt::UserRole, icon);
    } else {
        addEffectRow(text, icon);
        // Selects the new row so a following Edit works on it.
        selectEffect(m_effectsGrid->rowCount() - 1);
    }
}

void EffectsWindow::OpenEffect(const QString &page)
{
    // The editor lives on the stack for the length of exec(), so m_editor points to it only while
    // the dialog runs and is cleared right after.
    EffectEditor editor(this);
    m_editor = &editor;
    editor.showPage(page);
    // Each effectConfirmed signal appends a new row, so one editor session can add several
    // effects.
    connect(&editor, &EffectEditor::effectConfirmed, this,
            [this](const QString &text, int icon, bool dubEx) { storeEffect(text, icon, dubEx, false); });
    editor.exec();
    m_editor = nullptr;
}

void EffectsWindow::EditEffect(bool modal)
{
    // Edits the current row only, not the whole selection.
    const int row = m_effectsGrid->currentRow();
    if (m_effectsGrid->rowCount() == 0 || row < 0)
        return;
    auto *editor = new EffectEditor(this);
    // The editor is on the heap and deletes itself on close, because the non-modal path returns
    // before the editor closes.
    editor->setAttribute(Qt::WA_DeleteOnClose);
    m_editor = editor;
    // Clears m_editor only if it still names this editor, since a later call may already have
    // stored a newer one.
    connect(editor, &QObject::destroyed, this, [this, editor] {
        if (m_editor == editor)
            m_editor = nullptr;
    });
    // The editor starts from the row's text and the current m_audioDubEx.
    editor->SetFunction(m_effectsGrid->item(row, 1)->text(), m_audioDubEx);
    connect(editor, &EffectEditor::effectConfirmed, this,
            [this](const QString &text, int icon, bool dubEx) { storeEffect(text, icon, dubEx, true); });
    if (modal)
        editor->exec();
    else
        editor->show();
}

void EffectsWindow::RemoveEffects()
{
    QList<int> rows;
    for (const QModelIndex &index : m_effectsGrid->selectionModel()->selectedRows())
        rows << index.row();
    if (rows.isEmpty())
        return;
    // Removing from the highest index down keeps the lower indexes valid while rows go.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    // Example: with rows 2 and 5 of 7 selected, row 5 goes first, then row 2; five rows remain and
    // min(2, 4) selects row 2. Removing rows 5 and 6 of 7 selects min(5, 4) = 4. Removing all rows
    // gives -1, which selectEffect ignores.
    for (int r : rows)
        m_effectsGrid->removeRow(r);
    // As in the items list: the row that took the first removed row's place.
    selectEffect(std::min(rows.last(), m_effectsGrid->rowCount() - 1));
}

void EffectsWindow::Run()
{
    // The test script always goes to effects.avs under AppPaths::home() and is overwritten on
    // every run.
    const QString path = AppPaths::home() + QStringLiteral("effects.avs");
    SaveTextFile(buildEffectsScript(), path);
    // Without a play callback, the script is only saved.
    if (m_setup.play)
        m_setup.play(path);
}

// Returns an empty string when the dialog is cancelled, returns no file, or the user declines to
// overwrite; callers treat empty as "do nothing".
QString EffectsWindow::askScriptPath()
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

void EffectsWindow::SaveAsAVS()
{
    const QString path = askScriptPath();
    if (!path.isEmpty())
        SaveTextFile(buildEffectsScript(), path);
}

void EffectsWindow::addToConverter()
{
    // With the frame server missing, OK opens the requirements page and stops, while Cancel goes
    // on to save and add the script anyway.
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
    SaveTextFile(buildEffectsScript(), path);
    // Adds the saved script to the main window's grid as a new item; with no grid set, the script
    // is only saved.
    if (m_setup.mainGrid)
        AddVideoFilesToList({path}, m_setup.mainGrid, m_setup.mainWindow, m_setup.adding);
    // Closing also deletes the window, because of the WA_DeleteOnClose set in the constructor.
    close();
}

void EffectsWindow::GetAVSFile(const QString &path)
{
    const AvsContents contents = parseEffectsScript(ReadTextFile(path));
    // Empties both lists before the script's contents go in, so loading replaces rows rather than
    // adding to them.
    m_videoList->model()->clear();
    if (!contents.sources.isEmpty())
        AddVideoFilesToList(contents.sources, m_videoGrid, this, m_setup.adding);
    m_effectsGrid->setRowCount(0);
    // Looks up each effect's icon number from its text, since the script holds only text.
    for (const QString &effect : contents.effects)
        addEffectRow(effect, GetIconEffectIdByName(effect));
    // Selects the first effect; with no effects, selectEffect ignores row 0.
    selectEffect(0);
}

void EffectsWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape closes, and so deletes, the window; other keys go to QMainWindow.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

EffectsWindow *ShowEffectsWindow(const EffectsSetup &setup, const QString &script, QWidget *owner)
{
    // The wait cursor covers building the window and reading the script. It is restored before
    // show(), so each set has its matching restore.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto *window = new EffectsWindow(setup, owner);
    if (!script.isEmpty())
        window->GetAVSFile(script);
    QApplication::restoreOverrideCursor();
    window->show();
    return window;
}

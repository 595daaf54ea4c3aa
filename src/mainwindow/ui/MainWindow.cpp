/*
 * Builds the main window in two phases. The constructor makes only the items list, the status bar
 * and the central layout. load() then reads the options, builds the bottom panel, menus, toolbars
 * and the command dispatcher, and fills the ToolWindows hooks with lambdas that open each tool
 * window. Those hooks live in MainCommands, so toolWindows() and everything reached through it
 * must wait until load has created m_commands. The options are held in m_options: showOptions
 * passes them to the dialog, and applyOptions writes them back and repaints. Closing asks once,
 * sets m_exiting, and unload then saves state and stops playback.
 */
#include "mainwindow/ui/MainWindow.h"
#include "settings/AppIdentity.h"
#include "app/AppOptions.h"
#include "settings/AppPaths.h"
#include "effects/ui/EffectsWindow.h"
#include "items/ItemsList.h"
#include "scenarios/ScenarioFiles.h"
#include "items/ui/ItemsGrid.h"
#include "items/ui/ItemsListTree.h"
#include "items/ui/PlayerPanel.h"
#include "items/ui/ItemPropertiesDialog.h"
#include "platform/player/ui/PlayerWindow.h"
#include "jobs/ui/JoinerWindow.h"
#include "jobs/ui/SplitterWindow.h"
#include "jobs/ui/ShowCdBurnerWindow.h"
#include "jobs/ui/WatchFolderDialog.h"
#include "capture/ui/ShowCaptureWindows.h"
#include "mainwindow/ui/BottomPanel.h"
#include "mainwindow/ToolWindows.h"
#include "mainwindow/ui/MainCommands.h"
#include "mainwindow/ui/MainLayout.h"
#include "mainwindow/ui/MainMenus.h"
#include "mainwindow/ui/MainStatusBar.h"
#include "mainwindow/ui/MainToolbars.h"
#include "platform/engine/FFmpegVideoEngine.h"
#include "scenarios/ui/ScenarioEditor.h"
#include "app/ui/OptionsDialog.h"
#include "extras/NotesFile.h"
#include "extras/ui/AboutDialog.h"
#include "extras/ui/NotesWindow.h"
#include "platform/system/ui/QtSoundPlayer.h"
#include "support/FileHelpers.h"
#include "support/Prompt.h"
#include "support/ui/Dialogs.h"
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QSystemTrayIcon>

MainWindow::MainWindow(VideoEngine *engine, const FeatureFlags &features, QWidget *parent)
    : QMainWindow(parent), m_engine(engine ? engine : new FFmpegVideoEngine(this)), m_features(features)
{
    setObjectName(QStringLiteral("frmMain"));
    // Items grid, list tree, status bar and the layout that places them.
    m_items = new ItemsList(m_engine, this);
    m_statusBar = new MainStatusBar(this);
    setStatusBar(m_statusBar);
    // m_options still holds default-constructed values here; the stored options are read only in
    // load().
    m_layout = new MainLayout(m_items, m_statusBar, m_options, m_features, m_engine, this);
    setCentralWidget(m_layout);
    setMinimumSize(640, 420);
}

void MainWindow::load(const std::function<void(const QString &)> &status)
{
    // Wraps status so that the default, empty std::function is never called.
    const auto report = [&status](const QString &text) {
        if (status)
            status(text);
    };
    CheckScens();
    // Every later step reads m_options, so the options are loaded before the panels, colours and
    // hooks are built.
    loadOptions(m_options);
    SetWindowIcon(this, QStringLiteral("AAA"));
    const QString title = appIdentity().title();
    setWindowTitle(title);

    // The destination box is filled from the path history as the panel is built.
    m_bottom = new BottomPanel(m_layout->bottomPanel());
    report(QStringLiteral("Loading GUI..."));
    m_menus = new MainMenus(menuBar(), m_features, this);
    report(QStringLiteral("Loading bars..."));
    // The list band and control host come from the bottom panel, so m_bottom has to be created
    // before the toolbars.
    m_toolbars = new MainToolbars(m_layout->toolbarHost(), m_layout->treeToolbarFrame(), m_bottom->listBand(),
                                  m_bottom->controlHost(), m_features, this);
    // The host height is taken from the same feature flags the toolbars were built with, so the
    // two stay in step.
    m_layout->setToolbarHostHeight(MainToolbars::topHostTwips(m_features));
    // The application's name stands at the right end of the top toolbar's host.
    m_lblTitle = new QLabel(title, m_layout->toolbarHost());
    m_lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont = m_lblTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    m_lblTitle->setFont(titleFont);
    // The cast holds only while the host's layout is a QHBoxLayout. The stretch pushes the title
    // to the right end, and the spacing leaves a 12-pixel margin after it.
    auto *hostLayout = static_cast<QHBoxLayout *>(m_layout->toolbarHost()->layout());
    hostLayout->addStretch(1);
    hostLayout->addWidget(m_lblTitle);
    hostLayout->addSpacing(12);
    // MainCommands owns the ToolWindows hooks, so the toolWindows() calls below work only from
    // this line on.
    m_commands = new MainCommands(this, m_options, m_features, m_items, m_layout, m_menus, m_toolbars, m_bottom);
    toolWindows().options = [this](const QString &pageKey) { showOptions(pageKey); };
    toolWindows().notes = [this] { showNotes(); };
    toolWindows().about = [this] { showAbout(); };
    toolWindows().cdBurner = [this](qint64 totalSeconds) {
        // The caption callback lets the burner window change the main window's title.
        ShowCdBurnerWindow(this, *m_items, m_options, totalSeconds, [this](const QString &caption) { setWindowTitle(caption); });
    };
    // The camera and recorder windows hand each finished recording to the layout as a one-file
    // drop, so it is added just like a file dragged onto the window.
    const auto addRecording = [this](const QString &file) { m_layout->addDroppedFiles({file}); };
    toolWindows().camera = [this, addRecording] { ShowCameraWindow(this, m_options, addRecording); };
    toolWindows().watchFolder = [this] { ShowWatchFolderDialog(this, m_options); };
    toolWindows().recorder = [this, addRecording] { ShowRecorderWindow(this, m_options, addRecording); };
    toolWindows().effects = [this](const QString &script) {
        // The setup is built at each call, so tags, colours and grid look come from m_options as
        // they are at that moment, including changes made through applyOptions.
        const EffectsSetup setup{{m_engine, ItemTags{m_options.TagTitle, m_options.TagAuth, m_options.TagComment}, m_options.AppColor},
                                 m_layout->grid(), this, [this](const QString &path) { openToolWindow(toolWindows().play, path); },
                                 appIdentity().BackColor.toInt(), m_options.AppColor, m_options.AppFontColor,
                                 GridLook::of(m_options)};
        ShowEffectsWindow(setup, script, this);
    };
    report(QStringLiteral("Loading player..."));
    // windows here and tools below are both references to m_commands' single ToolWindows. The
    // effects and item-properties hooks read play when they run, so setting it after them is
    // enough.
    ToolWindows &windows = toolWindows();
    windows.play = [this](const QString &path) { PlayExternal(path, this); };
    windows.itemProperties = [this](int row, int tab) {
        ShowItemProperties(m_layout->grid(), row, tab, toolWindows().play, this);
    };

    report(QStringLiteral("Loading scenarios..."));
    m_bottom->fillScenarios();
    report(QStringLiteral("Loading properties..."));
    // The scenario editor gets its own engine instance, separate from m_engine.
    m_editor = new ScenarioEditor(new FFmpegVideoEngine, this);
    m_editor->setMainScenarioBox(m_bottom->cboScens());
    m_editor->setTitleColours(m_options.AppColor, m_options.AppFontColor);
    m_bottom->setScenarioEditor(m_editor);
    m_commands->setScenarioEditor(m_editor);
    ToolWindows &tools = m_commands->toolWindows();
    // A job weighs and plans from the rows' facts: a list just loaded has them all first.
    tools.splitter = [this] {
        m_items->finishProbing();
        ShowSplitterWindow(this, *m_items, m_layout->grid()->selectedRow(), m_options, m_commands->jobWindowHooks());
        m_commands->afterJobWindow();
    };
    tools.joiner = [this] {
        m_items->finishProbing();
        ShowJoinerWindow(this, *m_items, QFileInfo(m_items->listPath()).completeBaseName(), m_options,
                         m_commands->jobWindowHooks());
        m_commands->afterJobWindow();
    };
    SetComboDropDownHeight(m_bottom->cboScens(), 50);

    // These final steps repeat what applyOptions does after OK. The first hint starts last, once
    // the tree is set and the layout has been computed.
    m_layout->SetAppView();
    m_layout->applyColours();
    m_bottom->setBoxColours(m_options.AppColor, m_options.AppFontColor);
    m_layout->tree()->setTree(m_options.ItemsListDir);
    m_layout->relayout();
    m_commands->startFirstHint();
}

void MainWindow::runMenuEntry(int itemNumber)
{
    // Before load has run, m_commands is null, so menu entries are ignored.
    if (m_commands)
        m_commands->runMenuEntry(itemNumber);
}

ScenarioEditor *MainWindow::scenarioEditor() const { return m_editor; }

ToolWindows &MainWindow::toolWindows() { return m_commands->toolWindows(); }

bool MainWindow::startHidden()
{
    // Without a notification area, nothing could bring back a hidden window, so the window is only
    // minimised.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        showMinimized();
        return false;
    }
    show();
    showMinimized();
    hide();
    m_tray = new QSystemTrayIcon(windowIcon(), this);
    m_tray->setObjectName(QStringLiteral("trayIcon"));
    m_tray->setToolTip(appIdentity().title());
    // Any kind of tray activation restores and focuses the window and hides the icon. The icon
    // stays in m_tray, so unload can still hide it.
    connect(m_tray, &QSystemTrayIcon::activated, this, [this] {
        showNormal();
        activateWindow();
        m_tray->hide();
    });
    m_tray->show();
    return true;
}


void MainWindow::showOptions(const QString &pageKey)
{
    // The sound player lives on the stack for the length of the modal exec, and hooks.sound points
    // at it, so it must not be used after this method returns.
    QtSoundPlayer sound;
    OptionsWindowHooks hooks;
    hooks.sound = &sound;
    hooks.open = m_layout->desktopOpener();
    hooks.previewTitleText = [this](int colour) { m_layout->previewTitleText(colour); };
    // The chosen folder is written into m_options and the tree is rebuilt at once, without waiting
    // for the dialog's OK.
    hooks.rebuildItemsTree = [this](const QString &folder) {
        m_options.ItemsListDir = folder;
        m_layout->tree()->setTree(folder);
    };
    hooks.applyOptions = [this](const AppOptions &options) { applyOptions(options); };
    OptionsDialog dialog(m_options, std::move(hooks), this);
    dialog.showPage(pageKey);
    if (dialog.exec() != QDialog::Accepted)
        m_layout->applyColours(); // a colour tried and cancelled is not kept
}

void MainWindow::applyOptions(const AppOptions &options)
{
    m_options = options;
    // What OK stored is seen at once, not at the next start: the window size and the
    // colours of the boxes and title bars.
    m_layout->SetAppView();
    m_layout->applyColours();
    m_bottom->setBoxColours(m_options.AppColor, m_options.AppFontColor);
    // The editor is held by a QPointer and may already be gone.
    if (m_editor)
        m_editor->setTitleColours(m_options.AppColor, m_options.AppFontColor);
    m_layout->relayout();
}

void MainWindow::showNotes()
{
    // A closed notes window deletes itself, but only once the event loop gets to it: one
    // that is closed and not yet gone must not be shown again, or it vanishes under the
    // user. A new window reads the text the closed one saved.
    if (!m_notes || m_notes->isHidden())
        m_notes = new NotesWindow(notesFile(), this);
    m_notes->show();
    m_notes->raise();
    m_notes->activateWindow();
}

void MainWindow::showAbout()
{
    AboutDialog about(m_options.AppColor, m_options.AppFontColor, m_layout->desktopOpener(), this);
    about.exec();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Leaving was confirmed already: a later close (the application closing all its
    // windows) neither asks again nor unloads twice.
    if (m_exiting) {
        event->accept();
        return;
    }
    const QString question = QStringLiteral("Are you sure you want to exit '") + appIdentity().title()
                             + QStringLiteral("' ?");
    if (askQuestion(question, PromptButtons::YesNo) != PromptAnswer::Yes) {
        m_exiting = false;
        event->ignore();
        return;
    }
    m_exiting = true;
    // The scenario editor only hides until the application is leaving.
    if (m_editor)
        m_editor->closeForGood();
    unload();
    event->accept();
}

// Saves the window size and default scenario, hides the tray icon and closes the notes window,
// then stops all playback before the engine is released last.
void MainWindow::unload()
{
    // The size is saved only for a normal window, so a minimised, maximised or full-screen size
    // never replaces the stored one. It is saved in twips at 15 per pixel: 800×600 pixels is saved
    // as 12000×9000.
    if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        SaveWidthHeight(width() * 15, height() * 15);
    if (m_bottom)
        SetDefaultScenarioName(m_bottom->cboScens()->currentText());
    if (m_tray)
        m_tray->hide();
    if (m_notes)
        m_notes->close(); // keeps its text
    // Nothing plays on once the main window has gone: the preview and every player window.
    m_layout->playerPanel()->playback()->StopAll();
    // findChildren searches recursively, so every player window that has this window as an
    // ancestor is closed.
    for (PlayerWindow *player : findChildren<PlayerWindow *>())
        player->close();
    // The engine is released only after the preview and every player have stopped using it.
    m_engine->release();
}

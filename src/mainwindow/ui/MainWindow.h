#pragma once
#include "app/AppOptions.h"
#include "settings/AppIdentity.h"
#include <QMainWindow>
#include <QPointer>
#include <functional>

class QLabel;
class QSystemTrayIcon;
class BottomPanel;
class ItemsList;
class MainCommands;
class MainLayout;
class MainMenus;
class MainStatusBar;
class MainToolbars;
class VideoEngine;
class ScenarioEditor;
struct ToolWindows;

// The main window. Its parts (items grid, menus and toolbars, bottom panel, the command
// dispatcher) are separate classes by concern; this class composes them and owns the
// load and exit flow.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // engine: the engine that probes added files; without one the window makes its own.
    explicit MainWindow(VideoEngine *engine = nullptr, const FeatureFlags &features = FeatureFlags{},
                     QWidget *parent = nullptr);

    // Runs the load steps in their order; status receives the text of each step.
    void load(const std::function<void(const QString &)> &status = {});
    // Starts with no visible window; a notification-area icon brings it back. Where the
    // desktop has no notification area the window starts minimised instead, since
    // nothing else could bring it back; returns false then.
    bool startHidden();

    ItemsList *items() const { return m_items; }
    MainLayout *mainLayout() const { return m_layout; }
    MainMenus *menus() const { return m_menus; }
    MainToolbars *toolbars() const { return m_toolbars; }
    BottomPanel *bottomPanel() const { return m_bottom; }
    MainCommands *commands() const { return m_commands; }
    ToolWindows &toolWindows();
    const AppOptions &options() const { return m_options; }
    ScenarioEditor *scenarioEditor() const;
    // Set once the user has confirmed leaving.
    bool exiting() const { return m_exiting; }
    // Runs the command of the menu entry with that index.
    void runMenuEntry(int itemNumber);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void unload();
    void showOptions(const QString &pageKey);
    void applyOptions(const AppOptions &options);
    void showNotes();
    void showAbout();

    VideoEngine *m_engine;
    const FeatureFlags m_features;
    AppOptions m_options;
    bool m_exiting = false;
    QPointer<ScenarioEditor> m_editor;
    QPointer<QWidget> m_notes;
    QLabel *m_lblTitle = nullptr;
    QSystemTrayIcon *m_tray = nullptr;
    ItemsList *m_items = nullptr;
    MainStatusBar *m_statusBar = nullptr;
    MainLayout *m_layout = nullptr;
    MainMenus *m_menus = nullptr;
    MainToolbars *m_toolbars = nullptr;
    BottomPanel *m_bottom = nullptr;
    MainCommands *m_commands = nullptr;
};

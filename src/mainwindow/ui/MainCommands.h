#pragma once
#include "jobs/ui/ShowConverterWindow.h"
#include "mainwindow/ToolWindows.h"
#include "settings/AppIdentity.h"
#include <QObject>
#include <QPointer>
#include <QTimer>

struct AppOptions;
class BottomPanel;
class ScenarioEditor;
class ItemsList;
class MainLayout;
class MainMenus;
class MainToolbars;
class QMainWindow;
class QPoint;

// The one dispatcher of the main window: every menu entry, toolbar button and bottom
// button ends here by key. It keeps no state beyond the first-hint timer and the ways
// to the windows other parts provide.
class MainCommands : public QObject {
    Q_OBJECT
public:
    // options: the main window's options record, read again by the Options command.
    MainCommands(QMainWindow *window, AppOptions &options, const FeatureFlags &features, ItemsList *items,
                 MainLayout *layout, MainMenus *menus,
                 MainToolbars *toolbars, BottomPanel *bottom);

    // The openers of the tool windows; each part sets its entry when its window exists.
    ToolWindows &toolWindows() { return m_toolWindows; }
    // What a job window borrows from the main window while it is open, and the tidying
    // after it closed.
    ConverterWindowHooks jobWindowHooks();
    void afterJobWindow();
    // The scenario editor the converter's "Edit" opens.
    void setScenarioEditor(ScenarioEditor *editor);

    // Runs the command of the menu entry with that index; 0 runs nothing.
    void runMenuEntry(int itemNumber);
    // Looks the key up in the menu; a key without an entry cannot run.
    void runKey(const QString &key);
    void pressTopButton(const QString &key);
    void dropTopMenu(const QString &key);
    void showItemsMenu(const QPoint &globalPos);
    void openItemProperties(int row, int column);

    // After a job was interrupted (a crash, a kill, a power cut), offers to resume it and
    // opens the converter on its rows not done.
    void resumeInterruptedJob();

    // One hint 100 ms after the load, stopped by the first top-toolbar click.
    void startFirstHint();

private:
    void jobCommand(const QString &which);
    void cdBurnerCommand();
    // Job steps 3 and 4: offers the Add popup on an empty list; false when still empty.
    bool offerAddingWhenEmpty();
    void openConverter();
    void itemProperties(int row, int tab);
    void selectAfter(int row);
    void showPopupAtButton(const QString &topKey, const QString &buttonKey);
    void updateEditEffectsEntries();
    QString selectedSource() const;

    QMainWindow *m_window;
    AppOptions &m_options;
    const FeatureFlags m_features;
    ItemsList *m_items;
    MainLayout *m_layout;
    MainMenus *m_menus;
    MainToolbars *m_toolbars;
    BottomPanel *m_bottom;
    QTimer m_firstHint;
    ToolWindows m_toolWindows;
    QPointer<ScenarioEditor> m_editor;
};

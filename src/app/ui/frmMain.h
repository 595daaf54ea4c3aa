#pragma once
#include <QMainWindow>

class QLabel;
class QSystemTrayIcon;
class ItemsList;
class MainLayout;
class MainStatusBar;

// The main window. Its parts (items grid, menus and toolbars, bottom panel) are
// separate classes by concern; this class composes them and owns the load and exit flow.
class frmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMain(QWidget *parent = nullptr);

    // Runs the load steps in their order, reporting on the splash.
    void load();
    // Starts with no visible window; a notification-area icon brings it back.
    void startHidden();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void unload();
    void loadItemsView();

    QLabel *m_lblTitle = nullptr;
    QSystemTrayIcon *m_tray = nullptr;
    ItemsList *m_items = nullptr;
    MainStatusBar *m_statusBar = nullptr;
    MainLayout *m_layout = nullptr;

public:
    ItemsList *items() const { return m_items; }
    MainLayout *mainLayout() const { return m_layout; }
};

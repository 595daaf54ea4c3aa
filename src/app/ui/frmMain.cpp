/*
 * Builds the main window from an items list, a status bar and the layout that places them, then
 * loads options and sizes the window before laying out the items view. It can start hidden behind
 * a notification-area icon that brings the window back. Closing asks the user first. On Yes it
 * closes the scenario editor and saves the window size and the chosen scenario to the store.
 */
#include "app/ui/frmMain.h"
#include "app/AppIdentity.h"
#include "app/AppOptions.h"
#include "app/AppPaths.h"
#include "app/RegistryRoutines.h"
#include "app/ui/g_frmSplash.h"
#include "items/ItemsList.h"
#include "scenarios/mdlScens.h"
#include "items/ui/ItemsListTree.h"
#include "mainwindow/ui/MainLayout.h"
#include "mainwindow/ui/MainStatusBar.h"
#include "support/FileHelpers.h"
#include "support/Prompt.h"
#include "support/ui/Dialogs.h"
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

frmMain::frmMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    // Items grid, list tree, status bar and the layout that places them.
    m_items = new ItemsList(this);
    m_statusBar = new MainStatusBar(this);
    setStatusBar(m_statusBar);
    m_layout = new MainLayout(m_items, m_statusBar, this);
    setCentralWidget(m_layout);
    m_lblTitle = new QLabel(m_layout->titleBar());
    m_lblTitle->setObjectName(QStringLiteral("lblTitle"));
    m_layout->titleBar()->layout()->addWidget(m_lblTitle);
    setMinimumSize(640, 420);
}

void frmMain::load()
{
    CheckScens();
    GetOptions();
    SetWindowIcon(this, QStringLiteral("AAA"));
    const QString title = appIdentity().title();
    setWindowTitle(title);
    m_lblTitle->setText(title);
    SplashStatus(QStringLiteral("Loading GUI..."));
    SplashStatus(QStringLiteral("Loading bars..."));
    SplashStatus(QStringLiteral("Loading player..."));
    SplashStatus(QStringLiteral("Loading scenarios..."));
    SplashStatus(QStringLiteral("Loading properties..."));
    // The stored size is 15 times the pixel size; for example, 14400 x 9600 gives a 960 x 640
    // window. unload multiplies by 15 when it saves.
    if (appOptions().WindowWidth > 0 && appOptions().WindowHeight > 0)
        resize(appOptions().WindowWidth / 15, appOptions().WindowHeight / 15);
    else
        resize(960, 640); // first start: no size stored yet
    // Runs after the resize so Form_Resize lays the parts out at the final window size.
    loadItemsView();
}

void frmMain::loadItemsView()
{
    m_layout->SetAppView();
    m_layout->applyColours();
    m_layout->tree()->setTree();
    m_layout->Form_Resize();
}

void frmMain::startHidden()
{
    show();
    showMinimized();
    hide();
    // Without a notification area the window stays hidden and no icon is made.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_tray = new QSystemTrayIcon(windowIcon(), this);
    m_tray->setObjectName(QStringLiteral("trayIcon"));
    m_tray->setToolTip(appIdentity().title());
    // Activating the icon restores the window, brings it to the front and removes the icon.
    connect(m_tray, &QSystemTrayIcon::activated, this, [this] {
        showNormal();
        activateWindow();
        m_tray->hide();
    });
    m_tray->show();
}

void frmMain::closeEvent(QCloseEvent *event)
{
    const QString question = QStringLiteral("Are you sure you want to exit '") + appIdentity().title()
                             + QStringLiteral("' ?");
    // Any answer but Yes keeps the window open and clears AppExiting.
    if (askQuestion(question, PromptButtons::YesNo) != PromptAnswer::Yes) {
        AppExiting = false;
        event->ignore();
        return;
    }
    // Set before the editor below is closed, so that close sees the application leaving.
    AppExiting = true;
    // The scenario editor only hides until the application is leaving.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmConvertProperites"))
            w->close();
    unload();
    event->accept();
}

void frmMain::unload()
{
    // Only a normal window's size is saved, so a minimised, maximised or full-screen size never
    // replaces the stored one; for example, 960 x 640 is stored as 14400 x 9600.
    if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        SaveWidthHeight(width() * 15, height() * 15);
    // The scenario is saved only when a child combo box named cboScens exists.
    if (auto *scens = findChild<QComboBox *>(QStringLiteral("cboScens"))) {
        RegistryRoutines store;
        store.Subkey = QStringLiteral("General");
        store.SetRegistryValue(QStringLiteral("MainScen"), scens->currentText());
    }
    if (m_tray)
        m_tray->hide();
}

/*
 * Starts the desktop application. It sets up the Qt application, its names and icon theme, and
 * installs a message-box prompt service. It stops with exit code 1 when the settings store has no
 * General key. Otherwise it shows the splash while options load and the main window is built, then
 * shows the window or starts it hidden, and runs the event loop.
 */
#include "app/ui/Startup.h"
#include "app/AppIdentity.h"
#include "app/AppOptions.h"
#include "app/RegistryRoutines.h"
#include "app/ui/frmMain.h"
#include "app/ui/g_frmSplash.h"
#include "support/Prompt.h"
#include "support/ui/MessageBoxPrompt.h"
#include <QApplication>
#include <QIcon>

// Returns true when the store's General subkey exists; otherwise it tells the user in an
// information prompt and returns false.
bool checkSettingsRoot()
{
    RegistryRoutines store;
    store.Subkey = QStringLiteral("General");
    if (store.KeyExists())
        return true;
    prompts().ask(QStringLiteral("This program cannot run, please reinstall the software or connect to the "
                                 "sofrware aurhor.\r\n\r\nThe main reistry key doesn't existed."),
                  PromptIcon::Information, PromptButtons::Ok, appIdentity().Name);
    return false;
}

// Only the exact list {"-st"} counts: "-st" next to any other word, or no words at all, shows the
// window normally.
bool startsHidden(const QStringList &words)
{
    return words == QStringList{QStringLiteral("-st")};
}

int runDesktop(int &argc, char **argv)
{
    QApplication app(argc, argv);
    const AppIdentity &id = appIdentity();
    QApplication::setApplicationName(QStringLiteral("tarvelo"));
    QApplication::setApplicationDisplayName(id.title());
    QApplication::setApplicationVersion(id.DisplayVersion);
    QApplication::setDesktopFileName(QStringLiteral("tarvelo"));
    // A theme the desktop already set is kept; only an empty one is replaced.
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    MessageBoxPrompt messageBoxes;
    // Must come before checkSettingsRoot, whose prompt goes through this service.
    setPromptService(&messageBoxes);

    if (!checkSettingsRoot())
        return 1;

    // Turned on before the splash appears so the SplashStatus lines below are shown during
    // start-up.
    appOptions().DisplaySplash = true;
    auto *splash = new g_frmSplash;
    setCurrentSplash(splash);
    splash->show();
    splash->repaint();
    splash->fadeIn();
    SplashStatus(QStringLiteral("Loading options..."));
    GetOptions();
    SplashStatus(QStringLiteral("Loading audio properties..."));
    SplashStatus(QStringLiteral("Loading GUI..."));

    frmMain mainWindow;
    mainWindow.load();
    // With the splash option off the splash still goes, so it never stays over the window.
    splash->close();
    setCurrentSplash(nullptr);

    // mid(1) drops the program path, so only the user's words are tested.
    if (startsHidden(QApplication::arguments().mid(1)))
        mainWindow.startHidden();
    else
        mainWindow.show();
    const int code = app.exec();
    setPromptService(nullptr);
    return code;
}

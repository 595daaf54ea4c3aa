/*
 * Starts the desktop program: it installs a first-run settings store when none exists and refuses
 * to run without the General settings key. It shows the optional splash while the main window
 * loads, then shows the window or starts it hidden. Work that needs the running window, resuming
 * an interrupted job and adding the files the program was opened with, is queued to run once the
 * event loop starts.
 */
#include "startup/ui/Startup.h"
#include "settings/AppIdentity.h"
#include "app/AppOptions.h"
#include "settings/SettingsStore.h"
#include "mainwindow/ui/MainCommands.h"
#include "mainwindow/ui/MainWindow.h"
#include "startup/ui/SplashScreen.h"
#include "items/ItemsListFile.h"
#include "settings/AppPaths.h"
#include "startup/Installer.h"
#include "support/FileHelpers.h"
#include "mainwindow/ui/MainLayout.h"
#include "platform/system/ui/HelpViewer.h"
#include "support/Prompt.h"
#include "support/ui/MessageBoxPrompt.h"
#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QPointer>
#include <QTimer>
#include <cstdio>

bool checkSettingsRoot()
{
    SettingsStore store;
    store.Subkey = QStringLiteral("General");
    // Only the General subkey's existence is checked; its contents are not read here.
    if (store.KeyExists())
        return true;
    prompts().ask(QStringLiteral("This program cannot run, please reinstall the software or connect to the "
                                 "sofrware aurhor.\r\n\r\nThe main reistry key doesn't existed."),
                  PromptIcon::Information, PromptButtons::Ok, appIdentity().Name);
    return false;
}

bool startsHidden(const QStringList &words)
{
    // A hidden start needs exactly one word, -st in any case; -st together with files starts
    // shown.
    return words.size() == 1 && words.first().compare(QStringLiteral("-st"), Qt::CaseInsensitive) == 0;
}

SplashScreen *showSplash(const AppOptions &options)
{
    if (!options.DisplaySplash)
        return nullptr;
    // The splash has no parent and deletes itself on close, so runDesktop tracks it with a
    // QPointer.
    auto *splash = new SplashScreen;
    splash->show();
    splash->repaint();
    splash->fadeIn();
    return splash;
}

void setUpFirstStart()
{
    // A program installed for every user has no settings of this user yet.
    if (QFileInfo::exists(AppPaths::settingsFile()))
        return;
    const InstallReport report = runInstall();
    for (const QString &path : report.errors)
        std::fprintf(stderr, "tarvelo: cannot write %s\n", qPrintable(path));
}

QStringList filesToAdd(const QStringList &files)
{
    QStringList out;
    for (const QString &file : files) {
        if (!file.endsWith(QStringLiteral(".flst"), Qt::CaseInsensitive)) {
            out << file;
            continue;
        }
        // An items list is replaced by the sources of its rows, parsed with the list's own folder
        // as the base path; other words pass through unchanged and in order.
        for (const ItemRow &row : ParseItemsListText(ReadTextFile(file), QFileInfo(file).absolutePath()).rows)
            out << row.Source;
    }
    return out;
}

int runDesktop(int &argc, char **argv, const QStringList &files)
{
    QApplication app(argc, argv);
    const AppIdentity &id = appIdentity();
    QApplication::setApplicationName(QStringLiteral("tarvelo"));
    QApplication::setApplicationDisplayName(id.title());
    QApplication::setApplicationVersion(id.DisplayVersion);
    QApplication::setDesktopFileName(QStringLiteral("org.tarvelo.Tarvelo"));
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    MessageBoxPrompt messageBoxes;
    // The message-box prompt service is registered before setUpFirstStart and checkSettingsRoot
    // can prompt. It is cleared after exec, since messageBoxes dies with this function.
    setPromptService(&messageBoxes);
    WindowHelp windowHelp;
    app.installEventFilter(&windowHelp);

    setUpFirstStart();
    if (!checkSettingsRoot())
        return 1;

    // The splash option is read before anything is shown, so a user who switched the
    // splash off never sees it. A double-click closes the splash early; nothing may write
    // to it after that.
    AppOptions options;
    loadOptions(options);
    QPointer<SplashScreen> splash = showSplash(options);
    // Status writes go through the QPointer, which becomes null once a double-click has closed and
    // deleted the splash.
    const auto status = [&](const QString &text) {
        if (splash)
            splash->setStatus(text);
    };
    status(QStringLiteral("Loading options..."));
    status(QStringLiteral("Loading audio properties..."));
    status(QStringLiteral("Loading GUI..."));

    MainWindow mainWindow;
    mainWindow.load(status);
    if (splash)
        splash->close();

    if (startsHidden(QApplication::arguments().mid(1))) {
        if (!mainWindow.startHidden())
            std::fputs("tarvelo: this desktop has no notification area to bring a hidden window back; "
                       "starting minimised instead\n",
                       stderr);
    } else
        mainWindow.show();
    // A job cut short by a crash or a power cut is offered once the window stands.
    QTimer::singleShot(0, mainWindow.commands(), &MainCommands::resumeInterruptedJob);
    // What the program was opened with joins the list like files dropped on it.
    if (const QStringList adding = filesToAdd(files); !adding.isEmpty())
        QTimer::singleShot(0, mainWindow.mainLayout(), [&mainWindow, adding] { mainWindow.mainLayout()->addDroppedFiles(adding); });
    // exec returns the loop's exit code, which becomes the process status.
    const int code = app.exec();
    setPromptService(nullptr);
    return code;
}

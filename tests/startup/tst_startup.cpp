/*
 * Tests the start of the desktop program: the check for the settings root and its refusal prompt,
 * first-start setup, the hidden-start switch, the splash option, the scenario folder made on
 * loading, the exit question and what closing stores, the order of load progress steps, and the
 * files added when the program is opened with files. Most tests make their own TestEnv and write
 * kStore, so each runs on a fresh settings file. ScriptedPrompt records every prompt shown and
 * gives answers in order, and general() reads the stored General values back after a close.
 */
#include "ScriptedPrompt.h"
#include "TestEnv.h"
#include "settings/AppIdentity.h"
#include "app/AppOptions.h"
#include "settings/SettingsStore.h"
#include "startup/ui/Startup.h"
#include "items/ItemsListFile.h"
#include "support/FileHelpers.h"
#include <QDir>
#include "mainwindow/ui/MainWindow.h"
#include "scenarios/ui/ScenarioEditor.h"
#include <QPointer>
#include "startup/ui/SplashScreen.h"
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QFile>
#include <QSystemTrayIcon>
#include <QtTest>

namespace {
// Reads one value from the General group of the store as text, so tests see what closing really
// wrote.
QString general(const QString &name)
{
    SettingsStore store;
    store.Subkey = QStringLiteral("General");
    return store.GetRegistryValue(name).toString();
}

// The General size values are ones a real close would not store, so a test can tell whether
// closing overwrote them.
const QString kStore = QStringLiteral("[General]\nl_Width=7777\nl_Height=5555\n[Events]\n[IDv Tags]\n");
const QString kExitQuestion = QStringLiteral("Are you sure you want to exit 'Tarvelo 1.0' ?");
}

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    // With no settings file the check fails with one Information prompt, opens no window and
    // creates no file.
    void refusesWithoutSettingsRoot()
    {
        TestEnv env;
        ScriptedPrompt prompt;
        QVERIFY(!checkSettingsRoot());
        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.shown[0].text,
                 QStringLiteral("This program cannot run, please reinstall the software or connect to the sofrware "
                                "aurhor.\r\n\r\nThe main reistry key doesn't existed."));
        QCOMPARE(prompt.shown[0].title, QStringLiteral("Tarvelo"));
        QCOMPARE(prompt.shown[0].icon, PromptIcon::Information);
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
        QVERIFY(!QFile::exists(env.settingsFile())); // nothing is created

        env.writeSettings(QStringLiteral("[Events]\n")); // a store without General is refused too
        QVERIFY(!checkSettingsRoot());
        env.writeSettings(kStore);
        QVERIFY(checkSettingsRoot());
        // Two prompts in all: one for each refusal, none for the accepted store.
        QCOMPARE(prompt.shown.size(), 2);
    }

    // The first start of a user sets the user up; a settings file without its General
    // group is still refused.
    void firstStartSetsTheUserUp()
    {
        TestEnv env;
        ScriptedPrompt prompt;
        // On a fresh home the first start copies in the default scenario and the help before the
        // check passes.
        setUpFirstStart();
        QVERIFY(checkSettingsRoot());
        QVERIFY(QFile::exists(env.path(QStringLiteral("Scens/A General.xml"))));
        QVERIFY(QFile::exists(env.path(QStringLiteral("help/index.html"))));

        env.writeSettings(QStringLiteral("[Events]\n"));
        // A settings file that exists but has no General group is not repaired by the first-start
        // setup, and the check still refuses it.
        setUpFirstStart();
        QVERIFY(!checkSettingsRoot());
        QCOMPARE(prompt.shown.size(), 1);
    }

    // The switch matches in any letter case, but only as the single word: an extra word or a
    // longer word means a normal start.
    void hiddenStartNeedsTheExactSwitch_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("-st") << QStringList{"-st"} << true;
        QTest::newRow("none") << QStringList{} << false;
        QTest::newRow("capitals") << QStringList{"-ST"} << true;
        QTest::newRow("mixed case") << QStringList{"-sT"} << true;
        QTest::newRow("more after") << QStringList{"-st", "x"} << false;
        QTest::newRow("joined") << QStringList{"-stx"} << false;
    }
    void hiddenStartNeedsTheExactSwitch()
    {
        QFETCH(QStringList, words);
        QTEST(startsHidden(words), "hidden");
    }

    // The splash follows the stored option from the first moment: switched off, it is
    // never shown at all.
    void splashFollowsItsOption_data()
    {
        QTest::addColumn<bool>("display");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    // With the option off, showSplash returns null and no splash window is visible.
    void splashFollowsItsOption()
    {
        QFETCH(bool, display);
        AppOptions options;
        options.DisplaySplash = display;
        QPointer<SplashScreen> splash = showSplash(options);
        QCOMPARE(!splash.isNull(), display);
        bool splashShown = false;
        for (QWidget *w : QApplication::topLevelWidgets())
            splashShown = splashShown || (qobject_cast<SplashScreen *>(w) && w->isVisible());
        QCOMPARE(splashShown, display);
        if (splash)
            splash->close();
    }

    // Hidden behind a notification-area icon where there is one; where there is none
    // (as here, offscreen) nothing could bring a hidden window back, so it is minimised.
    void hiddenStartKeepsAWayBack()
    {
        TestEnv env;
        env.writeSettings(kStore);
        MainWindow w;
        w.load();
        // Whether the start is hidden depends on a tray being available, and the test branches on
        // the same call.
        const bool tray = QSystemTrayIcon::isSystemTrayAvailable();
        QCOMPARE(w.startHidden(), tray);
        if (tray) {
            QVERIFY(!w.isVisible());
            QVERIFY(w.findChild<QSystemTrayIcon *>(QStringLiteral("trayIcon")));
        } else {
            QVERIFY(w.isVisible());
            QVERIFY(w.isMinimized());
        }
    }

    // With no Scens folder, loading creates "Scens/A General" holding only CRLF; the window and
    // its title label both show the program name.
    void firstStartCreatesScenarioFolder()
    {
        TestEnv env;
        env.writeSettings(kStore);
        MainWindow w;
        w.load();
        QFile general(env.home() + "Scens/A General");
        QVERIFY(general.open(QIODevice::ReadOnly));
        QCOMPARE(general.readAll(), QByteArray("\r\n"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Tarvelo 1.0"));
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("lblTitle"))->text(), QStringLiteral("Tarvelo 1.0"));
    }

    // An existing Scens folder means no default file is written.
    void existingScenarioFolderIsLeftAlone()
    {
        TestEnv env;
        env.writeSettings(kStore);
        QDir().mkpath(env.home() + "Scens");
        MainWindow w;
        w.load();
        QVERIFY(!QFile::exists(env.home() + "Scens/A General"));
    }

    // Answering No keeps the window and the editor open, leaves exiting() false and stores no
    // size.
    void exitNoKeepsWindowAndFlag()
    {
        TestEnv env;
        env.writeSettings(kStore);
        ScriptedPrompt prompt;
        prompt.answers = {PromptAnswer::No};
        MainWindow w;
        w.load();
        w.show();
        QPointer<QWidget> editor = w.scenarioEditor();
        QVERIFY(editor);
        QVERIFY(!editor->isVisible()); // loaded hidden
        editor->show();
        QVERIFY(!w.close());
        QVERIFY(!w.exiting());
        QVERIFY(w.isVisible());
        QVERIFY(editor->isVisible());
        QCOMPARE(prompt.texts(), QStringList{kExitQuestion});
        QCOMPARE(prompt.shown[0].buttons, PromptButtons::YesNo);
        QCOMPARE(general(QStringLiteral("l_Width")), QStringLiteral("7777"));
    }

    // Answering Yes stores the size times 15: a window that stays 800 × 600 gives l_Width 12000
    // and l_Height 9000. The scenario chosen in the combo is stored as MainScen.
    void exitYesStoresSizeAndScenario()
    {
        TestEnv env;
        env.writeSettings(kStore);
        ScriptedPrompt prompt;
        prompt.answers = {PromptAnswer::Yes};
        QDir().mkpath(env.home() + "Scens");
        // Empty scenario files are enough for the combo to list both names.
        for (const char *name : {"A General.xml", "Video MPEG - Moving Picture Experts Group.xml"})
            QFile(env.home() + "Scens/" + name).open(QIODevice::WriteOnly);
        MainWindow w;
        w.load();
        QPointer<QWidget> editor = w.scenarioEditor();
        editor->show();
        auto *scens = w.findChild<QComboBox *>(QStringLiteral("cboScens"));
        QCOMPARE(scens->currentText(), QStringLiteral("A General")); // nothing stored yet
        scens->setCurrentIndex(scens->findText(QStringLiteral("Video MPEG - Moving Picture Experts Group")));
        w.show();
        w.resize(800, 600);
        QVERIFY(w.close());
        QVERIFY(w.exiting());
        QTRY_VERIFY(editor.isNull()); // the editor really closes now
        // Closing again (the application closing all its windows) asks nothing more.
        QVERIFY(w.close());
        QCOMPARE(prompt.texts(), QStringList{kExitQuestion});
        QCOMPARE(general(QStringLiteral("l_Width")), QString::number(w.width() * 15));
        QCOMPARE(general(QStringLiteral("l_Height")), QString::number(w.height() * 15));
        QCOMPARE(general(QStringLiteral("MainScen")), QStringLiteral("Video MPEG - Moving Picture Experts Group"));
    }

    // Closing while maximised keeps the stored size rather than the maximised one.
    void exitWhileMaximisedKeepsStoredSize()
    {
        TestEnv env;
        env.writeSettings(kStore);
        ScriptedPrompt prompt;
        prompt.answers = {PromptAnswer::Yes};
        MainWindow w;
        w.load();
        w.showMaximized();
        QVERIFY(w.close());
        QCOMPARE(general(QStringLiteral("l_Width")), QStringLiteral("7777"));
        QCOMPARE(general(QStringLiteral("l_Height")), QStringLiteral("5555"));
    }

    void loadReportsEveryStep()
    {
        TestEnv env;
        env.writeSettings(kStore);
        QStringList steps;
        MainWindow w;
        // The callback receives each progress text in order, and there are five of them.
        w.load([&steps](const QString &text) { steps << text; });
        QCOMPARE(steps, (QStringList{"Loading GUI...", "Loading bars...", "Loading player...", "Loading scenarios...",
                                     "Loading properties..."}));
    }

    // Opened with files ("Open with" in a file manager), the window adds media files as
    // they are and an items list's items, named from the list's folder.
    void openedFilesAreAdded()
    {
        TestEnv env;
        QVERIFY(QDir().mkpath(env.path(QStringLiteral("lists"))));
        QVector<ItemRow> rows(2);
        rows[0].Source = QStringLiteral("inside.avi");
        rows[1].Source = QStringLiteral("/media/elsewhere.avi");
        const QString list = env.path(QStringLiteral("lists/Opened.flst"));
        QVERIFY(SaveTextFile(ItemsListText(rows), list));
        const QString media = env.path(QStringLiteral("clip.avi"));
        // A media file is passed on as it is; a list is replaced by its items, with relative
        // sources resolved against the list's own folder and absolute ones kept.
        QCOMPARE(filesToAdd({media, list}),
                 (QStringList{media, env.path(QStringLiteral("lists/inside.avi")), QStringLiteral("/media/elsewhere.avi")}));
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"

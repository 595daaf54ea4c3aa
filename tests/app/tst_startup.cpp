/*
 * Checks the main window's start-up path against the settings store that TestEnv sets up. It
 * covers the settings-root check that refuses to start and the prompt it shows, the exact switch
 * for a hidden start, the scenario folder made on first load, the exit question and what Yes or No
 * leaves in the store, and whether splash text is passed on. Window tests write kStore, then call
 * frmMain::load() before using the window. ScriptedPrompt records each prompt shown and answers
 * from its answers list.
 */
#include "ScriptedPrompt.h"
#include "TestEnv.h"
#include "app/AppIdentity.h"
#include "app/AppOptions.h"
#include "app/RegistryRoutines.h"
#include "app/ui/Startup.h"
#include "app/ui/frmMain.h"
#include "scenarios/ui/frmConvertProperites.h"
#include <QPointer>
#include "app/ui/g_frmSplash.h"
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QFile>
#include <QtTest>

namespace {
// Reads one value from the General subkey of the settings store as text, so tests can see what the
// window wrote on exit.
QString general(const QString &name)
{
    RegistryRoutines store;
    store.Subkey = QStringLiteral("General");
    return store.GetRegistryValue(name).toString();
}

// A minimal valid store: a General section holding a size of 7777 × 5555, plus empty Events and
// IDv Tags sections. Tests compare against these numbers to see whether exit overwrote them.
const QString kStore = QStringLiteral("[General]\nl_Width=7777\nl_Height=5555\n[Events]\n[IDv Tags]\n");
const QString kExitQuestion = QStringLiteral("Are you sure you want to exit 'Tarvelo 1.0' ?");
}

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void refusesWithoutSettingsRoot()
    {
        TestEnv env;
        ScriptedPrompt prompt;
        // With no settings file the check fails, shows exactly one prompt and opens no window.
        QVERIFY(!checkSettingsRoot());
        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.shown[0].text,
                 QStringLiteral("This program cannot run, please reinstall the software or connect to the sofrware "
                                "aurhor.\r\n\r\nThe main reistry key doesn't existed."));
        QCOMPARE(prompt.shown[0].title, QStringLiteral("Tarvelo"));
        QCOMPARE(prompt.shown[0].icon, PromptIcon::Information);
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
        QVERIFY(!QFile::exists(env.settingsFile())); // nothing is created

        // This second refusal raises the prompt count to 2. The successful check below adds none,
        // as the final count confirms.
        env.writeSettings(QStringLiteral("[Events]\n")); // a store without General is refused too
        QVERIFY(!checkSettingsRoot());
        env.writeSettings(kStore);
        QVERIFY(checkSettingsRoot());
        QCOMPARE(prompt.shown.size(), 2);
    }

    void hiddenStartNeedsTheExactSwitch_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<bool>("hidden");
        // Only the single word -st hides the start. Different case, an extra word or a suffix all
        // give a visible start.
        QTest::newRow("-st") << QStringList{"-st"} << true;
        QTest::newRow("none") << QStringList{} << false;
        QTest::newRow("capitals") << QStringList{"-ST"} << false;
        QTest::newRow("more after") << QStringList{"-st", "x"} << false;
        QTest::newRow("joined") << QStringList{"-stx"} << false;
    }
    void hiddenStartNeedsTheExactSwitch()
    {
        QFETCH(QStringList, words);
        QTEST(startsHidden(words), "hidden");
    }

    void hiddenStartShowsNoWindow()
    {
        TestEnv env;
        env.writeSettings(kStore);
        frmMain w;
        w.load();
        w.startHidden();
        QVERIFY(!w.isVisible());
    }

    void firstStartCreatesScenarioFolder()
    {
        TestEnv env;
        env.writeSettings(kStore);
        frmMain w;
        w.load();
        // load() on a store without a Scens folder creates Scens/A General, holding just CR LF.
        QFile general(env.home() + "Scens/A General");
        QVERIFY(general.open(QIODevice::ReadOnly));
        QCOMPARE(general.readAll(), QByteArray("\r\n"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Tarvelo 1.0"));
        QCOMPARE(w.findChild<QLabel *>(QStringLiteral("lblTitle"))->text(), QStringLiteral("Tarvelo 1.0"));
    }

    void existingScenarioFolderIsLeftAlone()
    {
        TestEnv env;
        env.writeSettings(kStore);
        // With Scens already present, load() writes no A General file into it.
        QDir().mkpath(env.home() + "Scens");
        frmMain w;
        w.load();
        QVERIFY(!QFile::exists(env.home() + "Scens/A General"));
    }

    void exitNoKeepsWindowAndFlag()
    {
        TestEnv env;
        env.writeSettings(kStore);
        ScriptedPrompt prompt;
        prompt.answers = {PromptAnswer::No};
        frmMain w;
        w.load();
        w.show();
        QPointer<QWidget> editor = frmConvertProperites::instance();
        QVERIFY(editor);
        QVERIFY(!editor->isVisible()); // loaded hidden
        editor->show();
        // Set beforehand so the test can see that answering No clears it again.
        AppExiting = true;
        QVERIFY(!w.close());
        QVERIFY(!AppExiting);
        QVERIFY(w.isVisible());
        QVERIFY(editor->isVisible());
        QCOMPARE(prompt.texts(), QStringList{kExitQuestion});
        QCOMPARE(prompt.shown[0].buttons, PromptButtons::YesNo);
        // A refused exit writes nothing, so the stored width keeps the 7777 from kStore.
        QCOMPARE(general(QStringLiteral("l_Width")), QStringLiteral("7777"));
    }

    void exitYesStoresSizeAndScenario()
    {
        TestEnv env;
        env.writeSettings(kStore);
        ScriptedPrompt prompt;
        prompt.answers = {PromptAnswer::Yes};
        QDir().mkpath(env.home() + "Scens");
        for (const char *name : {"A General.xml", "Video MPEG - Moving Picture Experts Group.xml"})
            QFile(env.home() + "Scens/" + name).open(QIODevice::WriteOnly);
        frmMain w;
        w.load();
        QPointer<QWidget> editor = frmConvertProperites::instance();
        editor->show();
        auto *scens = w.findChild<QComboBox *>(QStringLiteral("cboScens"));
        // With no MainScen stored, the combo starts on A General. The names it lists drop the .xml
        // of the files made above.
        QCOMPARE(scens->currentText(), QStringLiteral("A General")); // nothing stored yet
        scens->setCurrentIndex(scens->findText(QStringLiteral("Video MPEG - Moving Picture Experts Group")));
        w.show();
        w.resize(800, 600);
        QVERIFY(w.close());
        QVERIFY(AppExiting);
        QVERIFY(!editor->isVisible());
        // The stored size is the window's pixel size times 15, so a width of 800 would be stored
        // as 12000.
        QCOMPARE(general(QStringLiteral("l_Width")), QString::number(w.width() * 15));
        QCOMPARE(general(QStringLiteral("l_Height")), QString::number(w.height() * 15));
        QCOMPARE(general(QStringLiteral("MainScen")), QStringLiteral("Video MPEG - Moving Picture Experts Group"));
    }

    void exitWhileMaximisedKeepsStoredSize()
    {
        TestEnv env;
        env.writeSettings(kStore);
        ScriptedPrompt prompt;
        prompt.answers = {PromptAnswer::Yes};
        frmMain w;
        w.load();
        // Closing while maximised keeps the size stored before, 7777 × 5555.
        w.showMaximized();
        QVERIFY(w.close());
        QCOMPARE(general(QStringLiteral("l_Width")), QStringLiteral("7777"));
        QCOMPARE(general(QStringLiteral("l_Height")), QStringLiteral("5555"));
    }

    void splashStatusFollowsTheOption()
    {
        g_frmSplash splash;
        setCurrentSplash(&splash);
        appOptions().DisplaySplash = true;
        SplashStatus(QStringLiteral("Loading options..."));
        QCOMPARE(splash.status(), QStringLiteral("Loading options..."));
        // With DisplaySplash off, SplashStatus leaves the previous text in place.
        appOptions().DisplaySplash = false;
        SplashStatus(QStringLiteral("Loading GUI..."));
        QCOMPARE(splash.status(), QStringLiteral("Loading options..."));
        // Clears the current splash so nothing points at this local object once the test returns.
        setCurrentSplash(nullptr);
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"

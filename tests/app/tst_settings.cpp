/*
 * Tests the settings store and the loading, saving and install code built on it. Each test uses a
 * TestEnv with its own settings file, written as INI text. The checks cover empty groups,
 * unreadable values, writes to missing groups, window size, a damaged file and repeated installs.
 * Loading must not create folders or the path history file, and writes must never add groups.
 */
#include "ScriptedPrompt.h"
#include "TestEnv.h"
#include "app/AppOptions.h"
#include "settings/AppPaths.h"
#include "startup/Installer.h"
#include "settings/SettingsStore.h"
#include "support/FileHelpers.h"
#include <QFile>
#include <QtTest>

namespace {
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// "<default>" is returned for an absent key, so a test can tell absent keys from empty ones.
QString general(const QString &name)
{
    SettingsStore store;
    store.Subkey = QStringLiteral("General");
    return store.GetRegistryValue(name, QStringLiteral("<default>")).toString();
}
}

class TestSettings : public QObject {
    Q_OBJECT

    AppOptions m_options;

private slots:
    // m_options is shared by every test function, so it is reset before each one; otherwise a
    // value from an earlier test could be taken for a loaded one.
    void init() { m_options = AppOptions(); }

    void emptyGroupsGiveDefaults()
    {
        TestEnv env;
        // With groups present but no keys, every flag reads false and every number reads 0.
        env.writeSettings(QStringLiteral("[General]\n[Events]\n[IDv Tags]\n"));
        loadOptions(m_options);
        const AppOptions &o = m_options;
        QVERIFY(!o.CloseAddWindowAfterAddingFiles && !o.DisplaySplash && !o.OpenAddMenu && !o.DisplayPlayer
                && !o.DisplayGridLine && !o.DisplayGridHotTrack && !o.DisplayTitle && !o.OpenDestFolder
                && !o.TurnOffComputer && !o.PlaySound && !o.NoticeApp);
        QCOMPARE(o.AppColor, 0);
        QCOMPARE(o.AppFontColor, 0);
        QCOMPARE(o.WindowWidth, 0);
        QCOMPARE(o.WindowHeight, 0);
        QCOMPARE(o.VideoPlayerMode, 0);
        QCOMPARE(o.ItemsListDir, env.home() + "Main/");
        // Reading has no side effects: the folder is made by the tree that lists it, and the
        // path history is left to the destinations chosen.
        QVERIFY(!IsFolder(env.home() + "Main/"));
        QVERIFY(!QFile::exists(pathHistoryFile()));
        QCOMPARE(o.PlayAtEndFile, env.home() + "sound/notify.wav");
        QVERIFY(o.AppNotice.isEmpty() && o.TagTitle.isEmpty());
    }

    void conversions_data()
    {
        QTest::addColumn<QString>("general");
        QTest::addColumn<QString>("events");
        QTest::addColumn<int>("playerMode");
        QTest::addColumn<bool>("grid");
        QTest::addColumn<QString>("sound");
        // Each row gives General and Events lines, then the expected player mode, grid flag and
        // sound path.
        QTest::newRow("mode 1") << "VideoPlayerMode=1\nchkDisplayGridLine=1" << "txtPlayAtEnd=/s/ding.wav" << 1 << true
                                << "/s/ding.wav";
        QTest::newRow("mode 0") << "VideoPlayerMode=0\nchkDisplayGridLine=0" << "" << 0 << false << "<default>";
        // "yes" is not a number and falls back to 0, while a nonzero flag text such as 7 reads as
        // true.
        QTest::newRow("mode text") << "VideoPlayerMode=yes\nchkDisplayGridLine=7" << "" << 0 << true << "<default>";
        // "01" is refused, and a sound path ending in a separator is a folder, so the default
        // sound is used.
        QTest::newRow("sound is a folder") << "VideoPlayerMode=01" << "txtPlayAtEnd=/s/" << 0 << false << "<default>";
    }
    void conversions()
    {
        QFETCH(QString, general);
        QFETCH(QString, events);
        QFETCH(QString, sound);
        TestEnv env;
        // The list folder named here does not exist, which shows that loading neither checks it
        // nor creates it.
        env.writeSettings("[General]\ntxtToPath=/no/such/lists/\n" + general + "\n[Events]\n" + events
                          + "\n[IDv Tags]\ntxtIDvTitle=T\n");
        loadOptions(m_options);
        QTEST(m_options.VideoPlayerMode, "playerMode");
        QTEST(m_options.DisplayGridLine, "grid");
        QCOMPARE(m_options.PlayAtEndFile,
                 sound == QLatin1String("<default>") ? env.home() + "sound/notify.wav" : sound);
        QCOMPARE(m_options.TagTitle, QStringLiteral("T"));
        // A stored list folder goes in unchanged: nothing created, no history written.
        QCOMPARE(m_options.ItemsListDir, QStringLiteral("/no/such/lists/"));
        QVERIFY(!QFile::exists(pathHistoryFile()));
    }

    // Loads into the same object twice; the second load must give defaults, not the earlier 1 and
    // 255.
    void unconvertibleValueGivesDefault()
    {
        TestEnv env;
        env.writeSettings(QStringLiteral("[General]\nchkDisplayTitle=1\npicColor=255\n[Events]\n[IDv Tags]\n"));
        loadOptions(m_options);
        QVERIFY(m_options.DisplayTitle);
        QCOMPARE(m_options.AppColor, 255);
        env.writeSettings(QStringLiteral("[General]\nchkDisplayTitle=on\npicColor=red\n[Events]\n[IDv Tags]\n"));
        loadOptions(m_options);
        QVERIFY(!m_options.DisplayTitle);
        QCOMPARE(m_options.AppColor, 0);
    }

    // Events is absent from the file, so the write is refused and the file stays free of the key.
    void writesNeverCreateKeys()
    {
        TestEnv env;
        env.writeSettings(QStringLiteral("[General]\nMainScen=A General\n"));
        SettingsStore store;
        store.Subkey = QStringLiteral("Events");
        QVERIFY(!store.KeyExists());
        QVERIFY(!store.SetRegistryValue(QStringLiteral("chkPlaySound"), QStringLiteral("1")));
        QVERIFY(!bytesOf(env.settingsFile()).contains("chkPlaySound"));
        store.Subkey = QStringLiteral("General");
        QVERIFY(store.SetRegistryValue(QStringLiteral("MainScen"), QStringLiteral("Mine")));
        QCOMPARE(general(QStringLiteral("MainScen")), QStringLiteral("Mine"));
        QVERIFY(store.SetRegistryValue(QStringLiteral("x"), 1, 99)); // unknown type: nothing, still true
        QCOMPARE(general(QStringLiteral("x")), QStringLiteral("<default>"));
        // Changing KeyRoot points the store somewhere this file has no groups, so KeyExists is
        // false.
        store.KeyRoot = QStringLiteral("SOFTWARE\\AviSynth");
        QVERIFY(!store.KeyExists());
    }

    void sizeIsStored()
    {
        TestEnv env;
        env.writeSettings(QStringLiteral("[General]\nl_Width=1\n"));
        // General already exists, so the size can be saved and then read back through loadOptions.
        SaveWidthHeight(14400, 9000);
        loadOptions(m_options);
        QCOMPARE(m_options.WindowWidth, 14400);
        QCOMPARE(m_options.WindowHeight, 9000);
    }

    void damagedStoreNeverCrashesOrIsOverwritten()
    {
        TestEnv env;
        // Fills the file with a fixed byte pattern in which the store must not find a General
        // group.
        QByteArray garbage(4096, '\0');
        for (int i = 0; i < garbage.size(); ++i)
            garbage[i] = char((i * 131 + 7) % 256);
        QFile f(env.settingsFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(garbage);
        f.close();
        SettingsStore store;
        store.Subkey = QStringLiteral("General");
        QVERIFY(!store.KeyExists());
        loadOptions(m_options); // falls back to defaults
        QCOMPARE(m_options.VideoPlayerMode, 0);
        // A save against the damaged file must leave every byte as it was.
        SaveWidthHeight(100, 100);
        QCOMPARE(bytesOf(env.settingsFile()), garbage);
    }

    void installIsIdempotentAndKeepsUserFiles()
    {
        TestEnv env;
        const InstallReport first = runInstall();
        QVERIFY2(first.ok, qPrintable(first.errors.join(',')));
        // The first install must create all three groups.
        for (const char *group : {"General", "Events", "IDv Tags"}) {
            SettingsStore store;
            store.Subkey = QLatin1String(group);
            QVERIFY2(store.KeyExists(), group);
        }
        QVERIFY(QFile::exists(env.home() + "sound/notify.wav"));
        // A WAV file begins with the "RIFF" tag, so the sound file is real audio and not an empty
        // placeholder.
        QVERIFY(bytesOf(env.home() + "sound/notify.wav").startsWith("RIFF"));
        QVERIFY(QFile::exists(env.home() + "credits.txt"));
        QVERIFY(QFile::exists(env.home() + "help/index.html"));

        // User edits to credits.txt and to the settings must both survive a second install.
        QFile credits(env.home() + "credits.txt");
        QVERIFY(credits.open(QIODevice::WriteOnly | QIODevice::Truncate));
        credits.write("mine\r\n");
        credits.close();
        SettingsStore store;
        store.Subkey = QStringLiteral("General");
        store.SetRegistryValue(QStringLiteral("MainScen"), QStringLiteral("Mine"));
        const QByteArray settingsBefore = bytesOf(env.settingsFile());

        // The second install must report nothing created.
        const InstallReport second = runInstall();
        QVERIFY(second.ok);
        QVERIFY2(second.created.isEmpty(), qPrintable(second.created.join(',')));
        QCOMPARE(bytesOf(env.home() + "credits.txt"), QByteArray("mine\r\n"));
        QCOMPARE(bytesOf(env.settingsFile()), settingsBefore);
    }

    void installAddsMissingGroupsOnly()
    {
        TestEnv env;
        // General exists with a user value; install must keep that value and add the two missing
        // groups.
        env.writeSettings(QStringLiteral("[General]\nMainScen=Kept\n"));
        QVERIFY(runInstall().ok);
        QCOMPARE(general(QStringLiteral("MainScen")), QStringLiteral("Kept"));
        SettingsStore store;
        store.Subkey = QStringLiteral("IDv Tags");
        QVERIFY(store.KeyExists());
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"

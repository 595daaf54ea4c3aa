#include "JobMedia.h"
#include "TestEnv.h"
#include "items/ItemsListFile.h"
#include "jobs/JobRows.h"
#include "platform/engine/cVideo.h"
#include "scenarios/mdlScens.h"
#include "support/FileHelpers.h"
#include <QDir>
#include <QFileInfo>
#include <QtTest>

// The headless command, run as a separate process the way a user runs it.
class TestConvertCommand : public QObject {
    Q_OBJECT
    TestEnv env;
    QString out;

    struct Result {
        int status = -1;
        QString stdOut, stdErr;
    };
    Result run(const QStringList &arguments)
    {
        QProcess p;
        p.setWorkingDirectory(env.home());
        p.start(qEnvironmentVariable("TARVELO_BIN"), QStringList{"convert"} + arguments);
        if (!p.waitForFinished(120000))
            p.kill();
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("TARVELO_BIN"))
            QSKIP("TARVELO_BIN names the program under test");
        env.writeSettings("[General]\nMainScen=Audio MP3\n[Events]\n[IDv%20Tags]\n");
        QVERIFY(QDir().mkpath(ScenarioFolder()));
        QVERIFY(WriteScenarioFile(Scenario{}, "A General"));
        QVERIFY(WriteScenarioFile(mp3Scenario(), "Audio MP3"));
        if (!makeClip(env.path("a.avi")) || !makeClip(env.path("b.avi")))
            QSKIP("the ffmpeg program is needed to make test clips");
        out = env.path("out/");
    }

    void convertsFilesThenSkipsExisting()
    {
        Result r = run({"--to", out, "a.avi", "b.avi"});
        QVERIFY2(r.status == 0, qPrintable(r.stdOut + r.stdErr));
        QVERIFY(r.stdOut.contains(": - Opening a.avi\n"));
        QVERIFY(r.stdOut.contains(": - Done.\n"));
        QVERIFY(r.stdOut.contains("2 of 2 converted"));
        cVideo probe;
        QCOMPARE(probe.OpenSource(out + "b.mp3"), 0);
        QCOMPARE(probe.info.InfoAudioCodec, QString("mp3"));
        const QDateTime written = QFileInfo(out + "a.mp3").lastModified();

        // Existing destinations are left alone by default, and the status says so.
        r = run({"--to", out, "a.avi", "b.avi"});
        QCOMPARE(r.status, 1);
        QCOMPARE(r.stdOut.count("Skipped: "), 2);
        QCOMPARE(QFileInfo(out + "a.mp3").lastModified(), written);

        r = run({"--overwrite", "--to", out, "a.avi"});
        QCOMPARE(r.status, 0);
        QVERIFY(!r.stdOut.contains("Skipped: "));
    }

    void failedItemsMakeTheStatusNonZero()
    {
        QVERIFY(SaveTextFile("not media", env.path("broken.avi")));
        Result r = run({"--overwrite", "--to", out, "broken.avi", "a.avi"});
        QCOMPARE(r.status, 1);
        QVERIFY(r.stdErr.contains("cannot open broken.avi"));
        QVERIFY(r.stdOut.contains("1 of 2 converted"));
    }

    // A list file, with the scenario and folder given: a missing source fails its item.
    void convertsAList()
    {
        ItemRow a;
        a.ItemName = "a.avi";
        a.Source = env.path("a.avi");
        ItemRow gone = a;
        gone.ItemName = "gone.avi";
        gone.Source = env.path("gone.avi");
        QVERIFY(SaveTextFile(ItemsListText({a}), env.path("one.flst")));
        Result r = run({"--scenario", "A General", "--to", env.path("listed"), "--list", "one.flst"});
        QVERIFY2(r.status == 0, qPrintable(r.stdOut + r.stdErr));
        QVERIFY(QFileInfo(env.path("listed/a.avi")).size() > 0);

        QVERIFY(SaveTextFile(ItemsListText({gone, a}), env.path("two.flst")));
        r = run({"--overwrite", "--scenario", "A General", "--to", env.path("listed"), "--list", "two.flst"});
        QCOMPARE(r.status, 1);
        QVERIFY(r.stdOut.contains("Error opening the source file."));
        QVERIFY(r.stdOut.contains("1 of 2 converted"));
    }

    void refusesWhatCannotStart_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("nothing given") << QStringList{};
        QTest::newRow("list and files") << QStringList{"--list", "x.flst", "a.avi"};
        QTest::newRow("unknown scenario") << QStringList{"--scenario", "Nope", "a.avi"};
        QTest::newRow("both existing rules") << QStringList{"--overwrite", "--skip-existing", "a.avi"};
    }
    void refusesWhatCannotStart()
    {
        QFETCH(QStringList, arguments);
        const Result r = run(arguments);
        QCOMPARE(r.status, 2);
        QVERIFY(r.stdErr.startsWith("tarvelo convert: "));
    }

    // A scenario that does not load stops the command with status 2 and the parser's
    // reason, before anything is written; it never runs on built-in values.
    void damagedScenarioIsAUsageError_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        Scenario mp4;
        mp4.ConvertTo = "MP4 - MPEG4 Container";
        const QByteArray whole = ScenarioFileText(mp4).toUtf8();
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("truncated") << whole.left(whole.size() / 2);
    }
    void damagedScenarioIsAUsageError()
    {
        QFETCH(QByteArray, bytes);
        QFile broken(ScenarioFolder() + "Broken.xml");
        QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write(bytes);
        broken.close();
        const QString folder = env.path("refused/");
        const Result r = run({"--scenario", "Broken", "--to", folder, "a.avi"});
        QCOMPARE(r.status, 2);
        QVERIFY2(r.stdErr.contains("tarvelo convert: the converting scenario \"Broken\" cannot be read: "),
                 qPrintable(r.stdErr));
        QVERIFY(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
        QVERIFY(!r.stdOut.contains("converted"));
    }

    void helpAndVersion()
    {
        Result r = run({"--help"});
        QCOMPARE(r.status, 0);
        QVERIFY(r.stdOut.contains("--skip-existing"));
        r = run({"--version"});
        QCOMPARE(r.status, 0);
        QVERIFY(r.stdOut.contains("1.0.4"));
    }
};

QTEST_GUILESS_MAIN(TestConvertCommand)
#include "tst_convertcommand.moc"

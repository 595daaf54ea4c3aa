/*
 * Runs the watch command of the program named by TARVELO_BIN as a separate process in a temporary
 * TestEnv home, after writing settings, two scenario files and a test clip. One test feeds the
 * watched folder a clip, a text file and a partial download. It follows standard output through
 * readUntil, stops the process with SIGTERM, and then checks the summary, the exit status, the
 * moved source, the converted output and the journal. A data-driven test checks that argument
 * lists that cannot work end with status 2 and a message before anything is watched.
 */
#include "JobMedia.h"
#include "TestEnv.h"
#include "jobs/WatchRules.h"
#include "platform/engine/FFmpegVideoEngine.h"
#include "scenarios/ScenarioFiles.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>
#include <csignal>

// "tarvelo watch", run as a separate process the way a user runs it.
class TestWatchCommand : public QObject {
    Q_OBJECT
    TestEnv env;

    // Reads the program's output until it holds text; false when the program ended first.
    static bool readUntil(QProcess &p, QString &out, const QString &text)
    {
        // The loop ends when the text is present, when the process is no longer running, or after
        // two minutes in all. Each waitForReadyRead blocks at most one second, so a stalled or
        // finished program is noticed within about a second.
        QElapsedTimer clock;
        clock.start();
        while (!out.contains(text) && p.state() == QProcess::Running && clock.elapsed() < 120000) {
            p.waitForReadyRead(1000);
            out += QString::fromUtf8(p.readAllStandardOutput());
        }
        // The result depends only on the text, not on which condition ended the loop. The buffer
        // keeps growing across calls, so text already read by an earlier call also counts here.
        return out.contains(text);
    }

private slots:
    void initTestCase()
    {
        // Without the program's path there is nothing to run, so the whole class is skipped rather
        // than failed.
        if (qEnvironmentVariableIsEmpty("TARVELO_BIN"))
            QSKIP("TARVELO_BIN names the program under test");
        // These settings choose "Audio MP3" as the main scenario. In QSettings' INI format, %20 in
        // a group name escapes a space.
        env.writeSettings("[General]\nMainScen=Audio MP3\n[Events]\n[IDv%20Tags]\n");
        QVERIFY(QDir().mkpath(ScenarioFolder()));
        QVERIFY(WriteScenarioFile(Scenario{}, "A General"));
        QVERIFY(WriteScenarioFile(mp3Scenario(), "Audio MP3"));
        // The clip is made once here and copied into the watched folder by the test itself.
        if (!makeClip(env.path("clip.avi")))
            QSKIP("the ffmpeg program is needed to make test clips");
    }

    // A clip copied into a subfolder is converted into the mirrored subfolder and then
    // moved away; a text file is refused once; an unfinished download is left alone. SIGTERM
    // ends the watch with the summary, status 143 and the journal written.
    void convertsWhatComesUntilStopped()
    {
        // All three folders lie under the test home, which is also the program's working
        // directory, so the relative in, out and done on the command line name these same paths.
        const QString in = env.path("in/"), out = env.path("out/"), done = env.path("done/");
        QVERIFY(QDir().mkpath(in + "sub"));
        // The .part file is in place before the watch starts, and it must still be there,
        // unconverted, at the end.
        QFile partial(in + "download.avi.part");
        QVERIFY(partial.open(QIODevice::WriteOnly));
        partial.write("half");
        partial.close();

        QProcess p;
        p.setWorkingDirectory(env.home());
        p.start(qEnvironmentVariable("TARVELO_BIN"),
                {"watch", "in", "--to", "out", "--recursive", "--then", "move", "done", "--scenario", "Audio MP3"});
        QVERIFY(p.waitForStarted());
        QString stdOut;
        // Waiting for the banner's last words makes sure the watch is running before any file
        // appears. The whole banner is then compared exactly, with absolute paths and the
        // recursive wording.
        QVERIFY2(readUntil(p, stdOut, "Ctrl-C stops\n"), qPrintable(stdOut + p.readAllStandardError()));
        QCOMPARE(stdOut, QString("watching " + in + " and its subfolders into " + out +
                                 " with \"Audio MP3\"; Ctrl-C stops\n"));

        // The clip goes into a subfolder, so that --recursive and the mirrored paths sub/clip.mp3
        // and done/sub/clip.avi are both exercised.
        QVERIFY(QFile::copy(env.path("clip.avi"), in + "sub/clip.avi"));
        QFile notes(in + "notes.txt");
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("not a clip\n");
        notes.close();
        QVERIFY2(readUntil(p, stdOut, "sub/clip.avi -> " + out + "sub/clip.mp3 ... done, moved to " + done + "sub/clip.avi\n"),
                 qPrintable(stdOut + p.readAllStandardError()));
        // Only the start of the refusal line is matched, so the reason after the colon is free to
        // vary.
        QVERIFY2(readUntil(p, stdOut, "notes.txt ... refused: "), qPrintable(stdOut));

        // The signal goes straight to the child's process id, and the program must catch it and
        // exit on its own.
        QCOMPARE(::kill(pid_t(p.processId()), SIGTERM), 0);
        QVERIFY(p.waitForFinished(60000));
        stdOut += QString::fromUtf8(p.readAllStandardOutput());
        // NormalExit with code 128 + 15 = 143 means the program caught SIGTERM and exited by
        // itself with a shell-style status; being killed by the signal would give CrashExit
        // instead.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 128 + SIGTERM);
        QVERIFY2(stdOut.endsWith("1 converted, 0 skipped, 0 failed, 1 refused\n"), qPrintable(stdOut));
        // The text file is named exactly once in all the output, so it was refused once and not
        // tried again.
        QCOMPARE(stdOut.count("notes.txt"), 1);
        QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains("stopped by SIGTERM"));

        // Opening the output through the engine checks that it is a readable file with an audio
        // stream. Here 0 from openSource means success.
        FFmpegVideoEngine probe;
        QCOMPARE(probe.openSource(out + "sub/clip.mp3"), 0);
        QVERIFY(probe.sourceInfo().facts.audio);
        QVERIFY(QFileInfo::exists(done + "sub/clip.avi"));
        QVERIFY(!QFileInfo::exists(in + "sub/clip.avi"));
        QVERIFY(QFileInfo::exists(in + "download.avi.part"));
        QVERIFY(QFileInfo::exists(in + "notes.txt"));
        // Hidden files are listed too, so any temporary file left beside the output would make
        // this comparison fail.
        QCOMPARE(QDir(out + "sub").entryList(QDir::Files | QDir::Hidden), QStringList{"clip.mp3"});
        QFile journal(out + WatchJournal::fileName());
        QVERIFY(journal.open(QIODevice::ReadOnly));
        const QByteArray kept = journal.readAll();
        // Only the entries' markers and the source path are checked, not the journal's exact
        // layout.
        QVERIFY2(kept.contains("converted ") && kept.contains("/in/sub/clip.avi\n") && kept.contains("refused "), kept);
    }

    // Words that cannot work are refused before anything is watched.
    void refusesWhatCannotWork_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QString>("error");
        // Each error is compared as the start of standard error after the command's prefix, so a
        // message may carry more text after it.
        QTest::newRow("no destination") << QStringList{"watch", "."} << "--to DIR names the destination folder";
        QTest::newRow("into itself") << QStringList{"watch", ".", "--to", "."} << "the destination is the watched folder";
        QTest::newRow("move without folder") << QStringList{"watch", ".", "--to", "out", "--then", "move"}
                                             << "--then move needs a folder";
        QTest::newRow("unknown then") << QStringList{"watch", ".", "--to", "out", "--then", "delete"}
                                      << "--then takes keep, move DIR or trash, not \"delete\"";
        // Relative folders are resolved from the test home, where no folder called nowhere exists.
        QTest::newRow("missing folder") << QStringList{"watch", "nowhere", "--to", "out"} << "the folder nowhere does not exist";
    }
    void refusesWhatCannotWork()
    {
        QFETCH(QStringList, words);
        QFETCH(QString, error);
        QProcess p;
        p.setWorkingDirectory(env.home());
        p.start(qEnvironmentVariable("TARVELO_BIN"), words);
        QVERIFY(p.waitForFinished(60000));
        // Status 2 tells refused arguments apart from the 143 that follows a stop by SIGTERM.
        QCOMPARE(p.exitCode(), 2);
        const QString stdErr = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(stdErr.startsWith("tarvelo watch: " + error), qPrintable(stdErr));
    }
};

QTEST_GUILESS_MAIN(TestWatchCommand)
#include "tst_watchcommand.moc"

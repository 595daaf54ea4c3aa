// "tarvelo cd" run as a user runs it, into a disc image: quiet when all goes well, one line
// with the reason when a file cannot be taken.
#include "JobMedia.h"
#include "LoudnessProbe.h"
#include "ProgramRun.h"
#include "TestEnv.h"
#include "support/FileHelpers.h"
#include <QDir>
#include <QtTest>
#include <cmath>
#include <csignal>

class TestCdCommand : public QObject {
    Q_OBJECT
    TestEnv env;

    ProgramRun run(const QStringList &arguments) { return runTarvelo(env.home(), QStringList{"cd"} + arguments); }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("TARVELO_BIN"))
            QSKIP("TARVELO_BIN names the program under test");
        env.writeSettings("[General]\nMainScen=A General\n[Events]\n[IDv%20Tags]\n");
        // Longer than the shortest track a disc takes, so nothing is made up to it.
        QVERIFY(enginetest::makeClip(env.path("tone.wav"), {"-f", "lavfi", "-i", "sine=frequency=440:duration=5"}));
    }

    void quietWhenAllGoesWell()
    {
        const QString image = env.path("image/");
        const ProgramRun r = run({"--image", image, "tone.wav"});
        QVERIFY2(r.status == 0, qPrintable(r.stdOut + r.stdErr));
        QCOMPARE(r.stdOut, "Writing to Disc image (CUE/BIN)\nImage: " + image + "audiocd.bin\n1 of 1 tracks written\n");
        QCOMPARE(r.stdErr, QString());
        // Its work folder and temporary files went with the job.
        QCOMPARE(QDir(image).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"audiocd.bin", "audiocd.cue"}));

        const ProgramRun verbose = run({"--verbose", "--image", image, "tone.wav"});
        QCOMPARE(verbose.status, 0);
        QVERIFY2(verbose.stdOut.contains("Writing track..."), qPrintable(verbose.stdOut));
    }

    // A track shorter than the 4 s a disc takes is made up to them with silence, with a
    // warning, so disc writers take the image; the job leaves no folder behind.
    void aShortTrackIsMadeUpToFourSeconds()
    {
        QVERIFY(enginetest::makeClip(env.path("blip.wav"), {"-f", "lavfi", "-i", "sine=frequency=440:duration=1"}));
        const QString image = env.path("short/");
        const ProgramRun r = run({"--image", image, "blip.wav"});
        QVERIFY2(r.status == 0, qPrintable(r.stdOut + r.stdErr));
        QCOMPARE(r.stdErr, QString("tarvelo cd: blip.wav: the track lasts 1.00 s; silence makes it up to 4 s, "
                                   "the shortest a CD track may be\n"));
        QCOMPARE(QFileInfo(image + "audiocd.bin").size(), qint64(4 * 75 * 2352));
        QCOMPARE(QDir(image).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"audiocd.bin", "audiocd.cue"}));
        QCOMPARE(QDir(env.home()).entryList({".tarvelo-work-*", "tmp*"}, QDir::Dirs | QDir::Hidden), QStringList());
    }

    // A job stopped while it writes the image: a signal ends it cleanly with nothing left
    // behind; a kill leaves its work folder and unfinished image, which the resumed job
    // removes before it makes the image again.
    void stoppedAndKilledJobsLeaveNothing()
    {
        QVERIFY(enginetest::makeClip(env.path("long.wav"), {"-f", "lavfi", "-i", "sine=frequency=330:duration=4"}));
        const QString image = env.path("stopped/");
        const auto leftovers = [&] {
            return QDir(image).entryList({".tarvelo-*"}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        };
        for (const bool kill : {false, true}) {
            QProcess p;
            p.setWorkingDirectory(env.home());
            // At single speed the image takes seconds to write.
            p.start(qEnvironmentVariable("TARVELO_BIN"), {"cd", "--speed", "176", "--image", image, "long.wav"});
            QVERIFY(p.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(leftovers().size() == 2 || p.state() == QProcess::NotRunning, 30000);
            QCOMPARE(p.state(), QProcess::Running);
            if (kill) {
                p.kill();
                QVERIFY(p.waitForFinished());
                QCOMPARE(leftovers().size(), 2);
            } else {
                QCOMPARE(::kill(pid_t(p.processId()), SIGINT), 0);
                QVERIFY(p.waitForFinished(30000));
                QCOMPARE(p.exitStatus(), QProcess::NormalExit);
                QCOMPARE(p.exitCode(), 128 + SIGINT);
                const QString stdOut = QString::fromUtf8(p.readAllStandardOutput());
                const QString stdErr = QString::fromUtf8(p.readAllStandardError());
                QVERIFY2(stdErr.contains("tarvelo cd: stopped by SIGINT\n"), qPrintable(stdErr));
                QVERIFY2(!stdOut.contains("stopped by") && stdOut.endsWith("0 of 1 tracks written\n"), qPrintable(stdOut));
                QCOMPARE(leftovers(), QStringList());
            }
            QCOMPARE(QDir(image).entryList({"audiocd*"}, QDir::Files), QStringList());
        }
        const ProgramRun r = runTarvelo(env.home(), {"convert", "--resume"});
        QVERIFY2(r.status == 0, qPrintable(r.stdOut + r.stdErr));
        QVERIFY2(r.stdOut.startsWith("resuming job ") && r.stdOut.endsWith("1 of 1 tracks written\n"), qPrintable(r.stdOut));
        QCOMPARE(QDir(image).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"audiocd.bin", "audiocd.cue"}));
        QCOMPARE(QDir(env.path("jobs")).entryList({"*.journal"}, QDir::Files), QStringList());
        // The image holds the whole of the sound: 4 s of 44.1 kHz 16-bit stereo, in sectors.
        QVERIFY(QFileInfo(image + "audiocd.bin").size() >= 4 * 44100 * 4);
    }

    // --loudness brings the tracks to it before they are written; a value out of range or
    // --per-track alone is refused before anything is converted.
    void loudnessEvensTheTracks()
    {
        const QString image = env.path("even/");
        const ProgramRun r = run({"--loudness", "-16", "--image", image, "tone.wav"});
        QVERIFY2(r.status == 0, qPrintable(r.stdOut + r.stdErr));
        const ProbedLoudness disc = probeLoudness({"-f", "s16le", "-ar", "44100", "-ac", "2", "-i", image + "audiocd.bin"});
        QVERIFY(disc.ok);
        QVERIFY2(std::abs(disc.integrated + 16) <= 0.2, qPrintable(QString::number(disc.integrated)));
        QVERIFY(disc.truePeak <= -1.0);
    }
    void loudnessRefusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a number") << QStringList{"--loudness", "loud"}
                                      << "Loudness must be a number of LUFS from -70 to -5 (such as -23, -16 or -14), or empty for none.";
        QTest::newRow("too loud") << QStringList{"--loudness", "-2"}
                                  << "Loudness must be a number of LUFS from -70 to -5 (such as -23, -16 or -14), or empty for none.";
        QTest::newRow("per track alone") << QStringList{"--per-track"} << "--per-track goes with --loudness";
    }
    void loudnessRefusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const QString image = env.path("refusedloudness/");
        const ProgramRun r = run(arguments + QStringList{"--image", image, "tone.wav"});
        QCOMPARE(r.status, 2);
        QVERIFY2(r.stdErr.startsWith("tarvelo cd: " + message + "\n"), qPrintable(r.stdErr));
        QVERIFY(!QFileInfo::exists(image + "audiocd.bin"));
    }

    void saysWhyAFileCannotBeTaken_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "gone.wav" << "No such file or directory";
        QTest::newRow("a folder") << "folder" << "Is a directory";
        QTest::newRow("not media") << "notes.txt" << "";
    }
    void saysWhyAFileCannotBeTaken()
    {
        QFETCH(QString, file);
        QFETCH(QString, reason);
        QVERIFY(QDir().mkpath(env.path("folder")));
        QVERIFY(SaveTextFile("not a sound", env.path("notes.txt")));
        const ProgramRun r = run({"--image", env.path("refused/"), "tone.wav", file});
        QCOMPARE(r.status, 2);
        const QString lead = "tarvelo cd: cannot open " + file + ": ";
        QVERIFY2(r.stdErr.startsWith(lead) && r.stdErr.endsWith("\n") && r.stdErr.count('\n') == 1, qPrintable(r.stdErr));
        const QString why = r.stdErr.mid(lead.size()).trimmed();
        QVERIFY(!why.isEmpty());
        if (!reason.isEmpty())
            QCOMPARE(why, reason);
    }
};

QTEST_GUILESS_MAIN(TestCdCommand)
#include "tst_cdcommand.moc"

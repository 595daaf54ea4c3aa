/*
 * Runs the split and join commands of the program as separate processes on clips made with ffmpeg,
 * then checks the exit status, the printed summary, the files left in the target folder and the
 * probed lengths of the results. initTestCase has to run first: it writes the settings, copies the
 * two scenarios into the scenario folder and makes trip.avi (5 s) and clip.avi (2 s), which every
 * later test reads by bare name. long.avi (40 s) is made by the first test that needs it and
 * reused after that. The tests that kill a job start it through QProcess so they can watch its
 * hidden work files, kill it partway and let "convert --resume" finish it.
 */
#include "JobMedia.h"
#include "ProgramRun.h"
#include "TestEnv.h"
#include "items/ItemsListFile.h"
#include "scenarios/ScenarioFiles.h"
#include "support/FileHelpers.h"
#include <QDir>
#include <QFileInfo>
#include <QtTest>

namespace {
// Both names are copied in as .xml scenarios by initTestCase; kAvi is the converting scenario for
// every output and kBridge is only passed to --bridge. A name not in the folder gets the "no
// converting scenario" refusal.
const QString kBridge = QStringLiteral("A Joining Bridge - MPEG");
const QString kAvi = QStringLiteral("Video AVI - Audio Video Interleave (DIVX)");
}

// "tarvelo split" and "tarvelo join", run as separate processes the way a user runs them,
// on generated clips whose results are probed back.
class TestSplitJoinCommands : public QObject {
    Q_OBJECT
    TestEnv env;

    // Uses the test home as the place the program runs, so bare names such as "trip.avi" mean the
    // clips made there, as in the QProcess runs that set it as their working directory.
    ProgramRun run(const QStringList &arguments) { return runTarvelo(env.home(), arguments); }
    // A failed probe gives -1, so a missing or broken piece pulls a total or a difference outside
    // its tolerance instead of counting as zero.
    static double seconds(const QString &path)
    {
        const enginetest::Probed p = enginetest::probeFile(path);
        return p.ok ? p.duration : -1;
    }

private slots:
    // Without TARVELO_BIN there is no binary to run, so the whole class is skipped rather than
    // failed.
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("TARVELO_BIN"))
            QSKIP("TARVELO_BIN names the program under test");
        env.writeSettings("[General]\nMainScen=A General\n[Events]\n[IDv%20Tags]\n");
        QVERIFY(QDir().mkpath(ScenarioFolder()));
        for (const QString &name : {kBridge, kAvi})
            QVERIFY(QFile::copy(QStringLiteral(TARVELO_SOURCE_DATA_DIR "/Scens/") + name + ".xml",
                                ScenarioFolder() + name + ".xml"));
        // The clip lengths give the expected totals below: 5 s for a split of trip.avi, 5 + 2 = 7
        // s for joining both, 2 + 5 + 2 = 9 s for the three-item list.
        if (!makeClip(env.path("trip.avi"), 5) || !makeClip(env.path("clip.avi"), 2))
            QSKIP("the ffmpeg program is needed to make test clips");
    }

    // Both modes cut the whole source into the pieces the plan names; a second run leaves
    // the pieces that exist alone and says so, with --overwrite it makes them again.
    void splitMakesThePieces_data()
    {
        // mode is the option pair passed to split; pieces is the sorted file list it must leave,
        // numbered from 1 with an upper-case extension.
        QTest::addColumn<QStringList>("mode");
        QTest::addColumn<QStringList>("pieces");
        QTest::newRow("2 parts") << QStringList{"--parts", "2"} << QStringList{"1.AVI", "2.AVI"};
        // At 2 s a piece, the 5 s clip makes 2 + 2 + 1, so three pieces, while --parts 2 makes
        // two.
        QTest::newRow("each 2 s") << QStringList{"--seconds", "2"} << QStringList{"1.AVI", "2.AVI", "3.AVI"};
    }
    void splitMakesThePieces()
    {
        QFETCH(QStringList, mode);
        QFETCH(QStringList, pieces);
        // Each row gets its own folder, such as "pieces---parts-2/", so the rows never see each
        // other's pieces.
        const QString folder = env.path("pieces-" + mode.join('-') + "/");
        const QStringList arguments = mode + QStringList{"--scenario", kAvi, "--to", folder, "trip.avi"};
        ProgramRun r = run(QStringList{"split"} + arguments);
        QVERIFY2(r.status == 0, qPrintable(r.stdOut + r.stdErr));
        QVERIFY(r.stdOut.endsWith(QString("%1 of %1 pieces made in %2\n").arg(pieces.size()).arg(folder)));
        QCOMPARE(QDir(folder).entryList(QDir::Files), pieces);
        double total = 0;
        for (const QString &piece : pieces)
            total += seconds(folder + piece);
        // The pieces together must cover the whole 5 s source to within a second.
        QVERIFY2(qAbs(total - 5.0) <= 1.0, qPrintable(QString::number(total)));

        // The first piece's time stamp is kept to prove that the second run writes nothing.
        const QDateTime written = QFileInfo(folder + "1.AVI").lastModified();
        r = run(QStringList{"split"} + arguments);
        QCOMPARE(r.status, 0);
        // Without --overwrite the pieces already there are skipped: "0 of 2" or "0 of 3", and
        // status still 0.
        QVERIFY(r.stdOut.endsWith(QString("0 of %1 pieces made in %2\n").arg(pieces.size()).arg(folder)));
        QCOMPARE(QFileInfo(folder + "1.AVI").lastModified(), written);
        // With --overwrite every piece is counted as made again.
        r = run(QStringList{"split", "--overwrite"} + arguments);
        QCOMPARE(r.status, 0);
        QVERIFY(r.stdOut.endsWith(QString("%1 of %1 pieces made in %2\n").arg(pieces.size()).arg(folder)));
    }

    // A source no longer than one piece is the job's refusal: status 1 and nothing written.
    void splitRefusesAShortSource()
    {
        const QString folder = env.path("short/");
        // Asking for 60 s pieces of a 2 s clip is a refusal by the job, status 1, unlike argument
        // errors, which are status 2; the summary line is still printed, with 0 of 0.
        const ProgramRun r = run({"split", "--seconds", "60", "--scenario", kAvi, "--to", folder, "clip.avi"});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.stdErr.contains("Source file length is to small."), qPrintable(r.stdErr));
        QVERIFY(r.stdOut.endsWith("0 of 0 pieces made in " + folder + "\n"));
        QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
    }

    // Two files and a list of them join into one file as long as both; the bridged files
    // are gone afterwards. An existing joined file is left alone without --overwrite.
    void joinMakesOneFile()
    {
        const QString folder = env.path("joined/");
        // Expected length is 5 + 2 = 7 s.
        ProgramRun r = run({"join", "--scenario", kAvi, "--to", folder, "--name", "both.avi", "trip.avi", "clip.avi"});
        QVERIFY2(r.status == 0, qPrintable(r.stdOut + r.stdErr));
        QVERIFY(r.stdOut.endsWith("2 items joined into " + folder + "both.avi\n"));
        QVERIFY2(qAbs(seconds(folder + "both.avi") - 7.0) <= 1.0, qPrintable(QString::number(seconds(folder + "both.avi"))));
        // Nothing but the joined file: the job's work folder went with it.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"both.avi"});

        // The same name again without --overwrite is reported on stdout with status 0, and nothing
        // is rewritten.
        r = run({"join", "--scenario", kAvi, "--to", folder, "--name", "both.avi", "trip.avi", "clip.avi"});
        QCOMPARE(r.status, 0);
        QVERIFY(r.stdOut.endsWith("nothing joined: the joined file exists (--overwrite replaces it)\n"));

        // The list holds clip, trip, clip, so the joined result should be 2 + 5 + 2 = 9 s; the
        // sources are absolute paths.
        ItemRow a, b;
        a.ItemName = "clip.avi";
        a.Source = env.path("clip.avi");
        b = a;
        b.ItemName = "trip.avi";
        b.Source = env.path("trip.avi");
        QVERIFY(SaveTextFile(ItemsListText({a, b, a}), env.path("three.flst")));
        // "[dest_extension]" in the name is filled from the scenario's output, which is why the
        // expected name is "avi-three".
        r = run({"join", "--bridge", kBridge, "--scenario", kAvi, "--to", folder, "--name", "[dest_extension]-three",
                 "--list", "three.flst"});
        QVERIFY2(r.status == 0, qPrintable(r.stdOut + r.stdErr));
        QVERIFY(r.stdOut.endsWith("3 items joined into " + folder + "avi-three\n"));
        QVERIFY(qAbs(seconds(folder + "avi-three") - 9.0) <= 1.0);
    }

    // Neither command ever writes over a file it reads, --overwrite or not: the split goes
    // on with the pieces it may write, the join does not start.
    void neverWritesOverItsSource()
    {
        // 1.AVI, a copy of trip.avi, has the same name as the first piece a split into this folder
        // makes, and b.avi, a copy of clip.avi, is used as the join's own destination.
        const QString folder = env.path("own/");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::copy(env.path("trip.avi"), folder + "1.AVI"));
        QVERIFY(QFile::copy(env.path("clip.avi"), folder + "b.avi"));
        const auto bytes = [](const QString &path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray source = bytes(folder + "1.AVI");
        // Splitting 1.AVI into three in its own folder: piece 1 would overwrite the source, so
        // only 2 and 3 are written, "2 of 3", status 1, and the source bytes stay the same.
        ProgramRun r = run({"split", "--parts", "3", "--scenario", kAvi, "--overwrite", "--to", folder, folder + "1.AVI"});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.stdOut.endsWith("2 of 3 pieces made in " + folder + "\n"), qPrintable(r.stdOut + r.stdErr));
        QCOMPARE(bytes(folder + "1.AVI"), source);
        QVERIFY(seconds(folder + "2.AVI") > 0 && seconds(folder + "3.AVI") > 0);

        // The join names b.avi as both a source and its destination, so it is refused before
        // starting, with status 2.
        r = run({"join", "--scenario", kAvi, "--overwrite", "--to", folder, "--name", "b.avi", folder + "1.AVI",
                 folder + "b.avi"});
        QCOMPARE(r.status, 2);
        QVERIFY2(r.stdErr.contains("Destination is the source file, not joined: " + folder + "b.avi"), qPrintable(r.stdErr));
        QCOMPARE(bytes(folder + "1.AVI"), source);
        // Exactly these four files: no joined file and no work folder were left behind.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"1.AVI", "2.AVI", "3.AVI", "b.avi"}));
    }

    // Two splits into one folder at once both end complete: the pieces that meet take free
    // names instead of replacing each other. The second starts while the first writes its
    // first piece (a long one, so that the second is planned before it is done).
    void twoSplitsIntoOneFolder()
    {
        // The first split works on a 40 s clip so that its first piece takes long enough for the
        // second split to be planned while that piece is still a hidden .part file.
        const QString folder = env.path("shared/");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(makeClip(env.path("long.avi"), 40));
        QProcess first, second;
        for (QProcess *p : {&first, &second}) {
            p->setWorkingDirectory(env.home());
            p->start(qEnvironmentVariable("TARVELO_BIN"), {"split", "--parts", "2", "--scenario", kAvi, "--to", folder,
                                                           p == &first ? "long.avi" : "clip.avi"});
            // Each start waits until a hidden .part file exists or the process has already ended,
            // so the second split begins while the first is writing.
            QTRY_VERIFY_WITH_TIMEOUT(!QDir(folder).entryList({".tarvelo-*.part"}, QDir::Files | QDir::Hidden).isEmpty() ||
                                         p->state() == QProcess::NotRunning,
                                     30000);
        }
        for (QProcess *p : {&first, &second}) {
            QVERIFY(p->waitForFinished(120000));
            QCOMPARE(p->exitCode(), 0);
        }
        const QStringList pieces = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        // The second split's pieces take free names with " (2)"; in name order, "1 (2).AVI" sorts
        // before "1.AVI" because a space sorts before a dot.
        QCOMPARE(pieces, (QStringList{"1 (2).AVI", "1.AVI", "2 (2).AVI", "2.AVI"}));
        double total = 0;
        for (const QString &piece : pieces)
            total += seconds(folder + piece);
        // Both sources are covered in full: 40 + 2 = 42 s.
        QVERIFY2(qAbs(total - 42.0) <= 1.0, qPrintable(QString::number(total)));
    }

    // A split killed in its second piece is finished by "tarvelo convert --resume": the
    // pieces come out as an uninterrupted split's, the first one is not made again.
    void aKilledSplitResumes()
    {
        // long.avi is made here only when no earlier test made it, so this test can also run by
        // itself.
        if (!QFileInfo::exists(env.path("long.avi")))
            QVERIFY(makeClip(env.path("long.avi"), 40));
        const QStringList words{"split", "--parts", "4", "--scenario", kAvi, "--to"};
        const QString whole = env.path("whole/"), killed = env.path("killed/");
        // An uninterrupted split into whole/ is the reference the resumed pieces are compared
        // against.
        ProgramRun r = run(words + QStringList{whole, "long.avi"});
        QVERIFY2(r.status == 0, qPrintable(r.stdOut + r.stdErr));

        QProcess p;
        p.setWorkingDirectory(env.home());
        p.start(qEnvironmentVariable("TARVELO_BIN"), words + QStringList{killed, "long.avi"});
        QVERIFY(p.waitForStarted());
        // A finished 1.AVI together with a .part file means the second piece is being written,
        // which is where the kill has to land.
        QTRY_VERIFY_WITH_TIMEOUT((QFileInfo::exists(killed + "1.AVI") &&
                                  !QDir(killed).entryList({".tarvelo-*.part"}, QDir::Files | QDir::Hidden).isEmpty()) ||
                                     p.state() == QProcess::NotRunning,
                                 60000);
        // If the split had already ended, the kill would interrupt nothing, so the test fails
        // here.
        QCOMPARE(p.state(), QProcess::Running);
        p.kill();
        QVERIFY(p.waitForFinished());
        // No 4.AVI proves that the split really stopped partway.
        QVERIFY(!QFileInfo::exists(killed + "4.AVI"));
        const QDateTime first = QFileInfo(killed + "1.AVI").lastModified();

        // Resume is given no job words; it finds the killed split on its own.
        r = runTarvelo(env.home(), {"convert", "--resume"});
        QVERIFY2(r.status == 0, qPrintable(r.stdOut + r.stdErr));
        // The first piece is neither named in the output nor newer than before: it was not made
        // again.
        QVERIFY2(!r.stdOut.contains("1.AVI"), qPrintable(r.stdOut));
        QCOMPARE(QFileInfo(killed + "1.AVI").lastModified(), first);
        const QStringList pieces{"1.AVI", "2.AVI", "3.AVI", "4.AVI"};
        QCOMPARE(QDir(killed).entryList(QDir::Files | QDir::Hidden, QDir::Name), pieces);
        for (const QString &piece : pieces)
            QVERIFY2(qAbs(seconds(killed + piece) - seconds(whole + piece)) <= 0.1, qPrintable(piece));
        // Once resumed, the job leaves nothing in the jobs folder.
        QCOMPARE(QDir(env.path("jobs")).entryList(QDir::Files), QStringList());
    }

    // A join killed while it bridges is made again by "tarvelo convert --resume", into the
    // name it had claimed; the killed job's work folder goes.
    void aKilledJoinResumes()
    {
        if (!QFileInfo::exists(env.path("long.avi")))
            QVERIFY(makeClip(env.path("long.avi"), 40));
        // The folder name has a space in it, so resume has to carry paths with spaces.
        const QString folder = env.path("killed join/");
        QProcess p;
        p.setWorkingDirectory(env.home());
        // "[time]" in the name makes the joined file's name depend on when the name is claimed.
        p.start(qEnvironmentVariable("TARVELO_BIN"),
                {"join", "--scenario", kAvi, "--to", folder, "--name", "[time].avi", "long.avi", "clip.avi"});
        QVERIFY(p.waitForStarted());
        // A hidden .tarvelo-work-* folder in the target means the join has begun bridging.
        const auto work = [&] { return QDir(folder).entryList({".tarvelo-work-*"}, QDir::Dirs | QDir::Hidden); };
        QTRY_VERIFY_WITH_TIMEOUT(!work().isEmpty() || p.state() == QProcess::NotRunning, 30000);
        QCOMPARE(p.state(), QProcess::Running);
        p.kill();
        QVERIFY(p.waitForFinished());
        // The kill leaves exactly one work folder for resume to deal with.
        QCOMPARE(work().size(), 1);

        const ProgramRun r = runTarvelo(env.home(), {"convert", "--resume"});
        QVERIFY2(r.status == 0, qPrintable(r.stdOut + r.stdErr));
        // After resume only the joined file is left: the work folder is gone.
        const QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(left.size(), 1);
        // The name was claimed when the killed job began: its time, not the resumption's.
        QVERIFY2(r.stdOut.endsWith("2 items joined into " + folder + left[0] + "\n"), qPrintable(r.stdOut));
        // The joined file covers both sources: 40 + 2 = 42 s.
        QVERIFY2(qAbs(seconds(folder + left[0]) - 42.0) <= 1.0, qPrintable(QString::number(seconds(folder + left[0]))));
        // No job journal is left once the join is done.
        QCOMPARE(QDir(env.path("jobs")).entryList({"*.journal"}, QDir::Files), QStringList());
    }

    // A join of a source that ends before its declared length makes a shorter file, and
    // says so.
    void joinWarnsOfASourceThatEndsEarly()
    {
        const QString cut = env.path("cut.mp4");
        // A 6 s test pattern; +faststart puts the index at the front, so it still declares 6 s
        // after the file is cut to half its size below.
        QVERIFY(enginetest::makeClip(cut, {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=6", "-c:v", "mpeg4",
                                          "-movflags", "+faststart"}));
        QFile file(cut);
        QVERIFY(file.resize(file.size() / 2));
        const QString folder = env.path("cut/");
        const ProgramRun r = run({"join", "--scenario", kAvi, "--to", folder, "--name", "j.avi", "clip.avi", "cut.mp4"});
        QVERIFY2(r.status == 0, qPrintable(r.stdOut + r.stdErr));
        // The early end is only a warning: the join still succeeds with status 0.
        QVERIFY2(r.stdErr.contains("tarvelo join: warning: cut.mp4: source ended at "), qPrintable(r.stdErr));
    }

    // Words that cannot start a job: status 2, the reason, nothing written.
    void refusesWhatCannotStart_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("reason");
        // Most rows add a valid scenario and target, so each row fails only on the fault it names;
        // the target "refused" must never be created.
        const QStringList where{"--scenario", kAvi, "--to", "refused"};
        QTest::newRow("split: no file") << QStringList{"split", "--parts", "2"} + where << "give one media file to split";
        QTest::newRow("split: two files") << QStringList{"split", "--parts", "2", "trip.avi", "clip.avi"} + where
                                          << "give one media file to split";
        QTest::newRow("split: no mode") << QStringList{"split", "trip.avi"} + where << "give either --parts N or --seconds S";
        QTest::newRow("split: both modes") << QStringList{"split", "--parts", "2", "--seconds", "2", "trip.avi"} + where
                                           << "give either --parts N or --seconds S";
        // Zero, empty, not a number, negative and fractional values are each refused with the
        // value quoted back.
        for (const char *value : {"0", "", "abc", "-3", "2.5"})
            QTest::addRow("split: parts \"%s\"", value) << QStringList{"split", "--parts", value, "trip.avi"} + where
                                                        << QString("--parts takes a whole number of 1 or more, not \"%1\"").arg(value);
        // This row has no --to, so the folder check is what refuses it.
        QTest::newRow("split: no folder") << QStringList{"split", "--parts", "2", "--scenario", kAvi, "trip.avi"}
                                          << "--scenario NAME and --to DIR are needed";
        QTest::newRow("split: unknown scenario") << QStringList{"split", "--parts", "2", "--scenario", "Nope", "--to", "refused", "trip.avi"}
                                                 << "no converting scenario named \"Nope\"";
        QTest::newRow("split: missing file") << QStringList{"split", "--parts", "2", "gone.avi"} + where << "cannot open gone.avi";
        QTest::newRow("join: one file") << QStringList{"join", "trip.avi"} + where << "nothing to join: give two or more items";
        QTest::newRow("join: list and files") << QStringList{"join", "--list", "x.flst", "trip.avi"} + where
                                              << "give either --list FILE.flst or media files";
        QTest::newRow("join: unknown bridge") << QStringList{"join", "--bridge", "Nope", "trip.avi", "clip.avi"} + where
                                              << "no converting scenario named \"Nope\"";
        QTest::newRow("join: a file that does not open") << QStringList{"join", "trip.avi", "gone.avi"} + where
                                                         << "every file must open to be joined";
        // An unknown option is refused with no other words needed.
        QTest::newRow("join: unknown option") << QStringList{"join", "--bogus"} << "Unknown option 'bogus'.";
    }
    void refusesWhatCannotStart()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, reason);
        const ProgramRun r = run(arguments);
        // Every refusal has status 2 and a stderr prefix that names the command, such as "tarvelo
        // split: ".
        QCOMPARE(r.status, 2);
        const QString command = arguments.first();
        QVERIFY2(r.stdErr.startsWith("tarvelo " + command + ": "), qPrintable(r.stdErr));
        QVERIFY2(r.stdErr.contains(reason), qPrintable(r.stdErr));
        QVERIFY(!QFileInfo::exists(env.path("refused")));
    }

    // Each command's help is checked for one option of its own.
    void helpNamesTheCommand_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("option");
        QTest::newRow("split") << "split" << "--seconds <S>";
        QTest::newRow("join") << "join" << "--bridge <name>";
    }
    void helpNamesTheCommand()
    {
        QFETCH(QString, command);
        QFETCH(QString, option);
        ProgramRun r = run({command, "--help"});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.stdOut.startsWith("Usage: tarvelo " + command + " [options]"), qPrintable(r.stdOut));
        QVERIFY(r.stdOut.contains(option));
        // The program's general help lists each command.
        r = run({"--help"});
        QVERIFY(r.stdOut.contains("tarvelo " + command + " ..."));
    }
};

QTEST_GUILESS_MAIN(TestSplitJoinCommands)
#include "tst_splitjoincommands.moc"

/*
 * Tests the split and join jobs against a fake engine, a scripted prompt and a recorder of end
 * actions, so no real encoding happens. SplitFixture and JoinFixture each build a job wired to
 * these fakes and collect its log lines, total captions or phase names through signal connections
 * made before any start. Each test then starts the job, lets the fake engine's onStart hook
 * finish, fail or abort each run, and checks the runs the engine saw, the prompt texts, the files
 * left on disk and the end actions recorded. The split plan is also checked alone through
 * PlanSplit, and the joined-name template through ExpandJoinedName. Split tests check right after
 * start returns, while join tests first wait until the job reports it is no longer running.
 */
#include "FakeEngine.h"
#include "RecordingEndActions.h"
#include "ScriptedPrompt.h"
#include "TestEnv.h"
#include "TestItems.h"
#include "jobs/JobRows.h"
#include "jobs/JoinJob.h"
#include "jobs/SplitJob.h"
#include "jobs/SplitPlan.h"
#include <QDir>
#include <QFile>
#include <QtTest>

namespace {
// True only when the file opened truncated and every byte was written; a short write counts as
// failure, and callers wrap it in QVERIFY so a broken setup stops the test.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as an empty array, so a missing file never matches expected
// content such as "keep".
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString mpegScenarioFormat() { return QStringLiteral("MPEG - Moving Picture Experts Group"); }

// Each fake run writes its source's name, so a joined file shows the order of its parts.
void writeSourceName(FakeEngine &e)
{
    // Closed before Done, as a real engine's output is: the job may go on to read it
    // before this function returns.
    {
        // Content is the source's file name plus ";", so /media/clip.avi writes "clip.avi;"; if
        // the destination cannot be opened nothing is written, yet the run still reports progress
        // and Done.
        QFile f(e.lastRun().DestinationFile);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(QFileInfo(e.lastRun().SourceFile).fileName().toUtf8() + ";");
    }
    emit e.ConvertProgress(100, e.durationSeconds, 30.0);
    // Emitted from inside onStart, so the job's handling of Done, and any next run it starts, can
    // happen before this call returns.
    emit e.ConvertDone();
}

// Members are built in declaration order, so env, prompt, engine and actions exist before job,
// which is given engine and actions, and they are destroyed after it.
struct SplitFixture {
    TestEnv env;
    ScriptedPrompt prompt;
    FakeEngine engine;
    RecordingEndActions actions;
    SplitJob job{engine, &actions};
    SplitSetup setup;
    QStringList log, totals;

    // Piece paths are built by appending "1.AVI" and so on, which is why the destination folder
    // ends in "/"; the sound end event makes actions record "sound /snd/notify.wav" whenever end
    // events run.
    SplitFixture()
    {
        QObject::connect(&job, &EngineJob::logLine, [this](const QString &t) { log << t; });
        QObject::connect(&job, &EngineJob::totalCaption, [this](const QString &t) { totals << t; });
        setup.DestinationFolder = env.path(QStringLiteral("pieces/"));
        QDir().mkpath(setup.DestinationFolder);
        setup.Settings.ConvertTo = QStringLiteral("AVI - Audio-Video Interleave");
        setup.BoxText = QStringLiteral("6");
        setup.EndEvents.PlaySound = true;
        setup.EndEvents.PlayAtEndFile = QStringLiteral("/snd/notify.wav");
    }
    // One pair per started run, in start order: its range start and length, where a length of 0
    // marks the last piece running to the end.
    QList<QPair<double, double>> ranges() const
    {
        QList<QPair<double, double>> out;
        for (const auto &r : engine.started)
            out << qMakePair(r.run.RangeStart, r.run.RangeLength);
        return out;
    }
};

// As in SplitFixture, rows, engine and actions are declared before the job that is built from
// them.
struct JoinFixture {
    TestEnv env;
    ScriptedPrompt prompt;
    FakeEngine engine;
    ItemRowList rows;
    RecordingEndActions actions;
    JoinJob job{engine, rows, &actions};
    JoinSetup setup;
    QStringList log, phases;
    QString work;        // the job's work folder, as its first run saw it
    QByteArray joined;   // what the final run read: the items' bridged files, joined

    explicit JoinFixture(QVector<ItemRow> items) : rows(std::move(items))
    {
        // note must come before writeSourceName: once Done is emitted the job may go on and clear
        // its work folder, and the joined file must be read first.
        engine.onStart = [this](FakeEngine &e) { note(e); writeSourceName(e); };
        QObject::connect(&job, &EngineJob::logLine, [this](const QString &t) { log << t; });
        // Phases are kept as their enum key names, for example "Bridging", so tests compare plain
        // strings.
        QObject::connect(&job, &JoinJob::phaseChanged,
                         [this](JoinJob::Phase p) { phases << QVariant::fromValue(p).toString(); });
        setup.DestinationFolder = env.path(QStringLiteral("joined/"));
        setup.Bridge.ConvertTo = mpegScenarioFormat();
        setup.Destination.ConvertTo = QStringLiteral("AVI - Audio-Video Interleave");
        // Expands, as joinedName shows, to the lowercased "my movie.avi" when the destination
        // format is AVI.
        setup.JoinedNameTemplate = QStringLiteral("My Movie.[dest_extension]");
        setup.ListName = QStringLiteral("Holidays");
        setup.EndEvents.PlaySound = true;
        setup.EndEvents.PlayAtEndFile = QStringLiteral("/snd/notify.wav");
    }
    void note(FakeEngine &e)
    {
        // Taken from the first run only: its destination's folder plus "/", the folder every later
        // work file is expected in.
        if (work.isEmpty())
            work = QFileInfo(e.lastRun().DestinationFile).path() + "/";
        // Only the converting run reads joined.mpeg, so this captures the join's output before the
        // job finishes with it.
        if (e.lastRun().SourceFile.endsWith("joined.mpeg"))
            joined = readFile(e.lastRun().SourceFile);
    }
    // The work folders of jobs in the destination: none once a job has ended.
    QStringList workFolders() const
    {
        // QDir::Hidden is needed because the work folder names start with a dot.
        return QDir(setup.DestinationFolder).entryList({".tarvelo-work-*"}, QDir::Dirs | QDir::Hidden);
    }
    // Processes events while polling; gives false if the job still runs after 20000 ms, which
    // QVERIFY turns into a failure.
    bool waitForIdle() { return QTest::qWaitFor([this] { return !job.isRunning(); }, 20000); }
};
}

class TestSplitJoin : public QObject {
    Q_OBJECT
private slots:
    void splitPlan_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QList<double>>("starts"); // empty: refused
        const int parts = int(SplitMode::Parts), secs = int(SplitMode::Seconds);
        // Parts are equal, to the millisecond; the last runs to the end.
        QTest::newRow("100 s in 6 parts") << 100.0 << parts << "6" << QList<double>{0, 16.666, 33.332, 49.998, 66.664, 83.33};
        QTest::newRow("100 s in 8 parts: exactly 8") << 100.0 << parts << "8" << QList<double>{0, 12.5, 25, 37.5, 50, 62.5, 75, 87.5};
        // Lengths are cut, not rounded, to the millisecond: 10 / 6 = 1.6666… gives 1.666, and the
        // sixth start is 5 × 1.666 = 8.33.
        QTest::newRow("10 s in 6 parts: six of 1.67 s") << 10.0 << parts << "6" << QList<double>{0, 1.666, 3.332, 4.998, 6.664, 8.33};
        QTest::newRow("10.4 s in 2 parts") << 10.4 << parts << "2" << QList<double>{0, 5.2};
        QTest::newRow("1 part") << 100.0 << parts << "1" << QList<double>{0};
        // In seconds mode 150 s gives starts 0, 60, 120, the last piece 30 s; 120 s and 120.4 s
        // both give only two pieces, the 0.4 s staying in the last one.
        QTest::newRow("150 s in 60 s pieces") << 150.0 << secs << "60" << QList<double>{0, 60, 120};
        QTest::newRow("120 s in 60 s pieces") << 120.0 << secs << "60" << QList<double>{0, 60};
        QTest::newRow("120.4 s in 60 s pieces") << 120.4 << secs << "60" << QList<double>{0, 60};
        QTest::newRow("60 s in 60 s pieces refused") << 60.0 << secs << "60" << QList<double>{};
        QTest::newRow("10 s in 15 parts refused") << 10.0 << parts << "15" << QList<double>{};
        QTest::newRow("0 parts refused") << 100.0 << parts << "0" << QList<double>{};
        QTest::newRow("empty box refused") << 100.0 << parts << "" << QList<double>{};
        QTest::newRow("letters refused") << 100.0 << secs << "ten" << QList<double>{};
        QTest::newRow("negative refused") << 100.0 << secs << "-5" << QList<double>{};
        QTest::newRow("0 seconds refused") << 100.0 << secs << "0" << QList<double>{};
        QTest::newRow("source of 0 s refused") << 0.0 << parts << "6" << QList<double>{};
    }
    void splitPlan()
    {
        QFETCH(double, seconds);
        QFETCH(int, mode);
        QFETCH(QString, box);
        QFETCH(QList<double>, starts);
        // PlanSplit parses the box text itself, so empty, letters, negative and zero are refused
        // there, not by the caller.
        const SplitPlan plan = PlanSplit(seconds, SplitMode(mode), box);
        QCOMPARE(plan.Refused, starts.isEmpty());
        if (plan.Refused)
            return;
        QCOMPARE(plan.PieceCount, starts.size());
        // Pieces are numbered from 1; each start must lie before the source's end, and each piece
        // but the last has PieceLength while the last has 0.
        for (int n = 1; n <= plan.PieceCount; ++n) {
            QCOMPARE(plan.start(n), starts[n - 1]);
            QVERIFY(plan.start(n) < seconds);
            QCOMPARE(plan.length(n), n == plan.PieceCount ? 0 : plan.PieceLength);
        }
    }

    // One opened source for every piece; pieces 1.AVI, 2.AVI... with their ranges, the
    // shown count equal to the pieces made, tags from the item's row, end events once.
    void splitDrivesEngine()
    {
        SplitFixture f;
        f.engine.durationSeconds = 100;
        // Row 4 is passed to start, so the title "[file_name] row [123]" is expected as "Trip row
        // 4" on every piece.
        ItemRow it = item("Trip.mp4");
        it.TagTitle = "[file_name] row [123]";
        f.job.start(f.setup, it, 4);
        // The source is opened once for all six pieces, not once per piece.
        QCOMPARE(f.engine.calls.count("openSource /media/Trip.mp4"), 1);
        const QList<QPair<double, double>> ranges{{0, 16.666}, {16.666, 16.666}, {33.332, 16.666},
                                                  {49.998, 16.666}, {66.664, 16.666}, {83.33, 0}};
        QCOMPARE(f.ranges().size(), ranges.size());
        for (int n = 0; n < ranges.size(); ++n) {
            QCOMPARE(f.ranges()[n].first, ranges[n].first);
            QCOMPARE(f.ranges()[n].second, ranges[n].second);
        }
        for (int n = 1; n <= 6; ++n) {
            QCOMPARE(f.engine.started[n - 1].run.DestinationFile, f.setup.DestinationFolder + QString::number(n) + ".AVI");
            QCOMPARE(f.engine.started[n - 1].run.SourceFile, QString("/media/Trip.mp4"));
            QCOMPARE(f.engine.started[n - 1].run.MetaTitle, QString("Trip row 4"));
        }
        // The caption shows the planned count at first and made/planned at the end.
        QCOMPARE(f.totals.first(), QString("Total (6)"));
        QCOMPARE(f.totals.last(), QString("Total (6/6)"));
        QCOMPARE(f.job.madeCount(), 6);
        QCOMPARE(f.log.count(" - Success."), 6);
        QCOMPARE(f.log.last(), QString(" - Done."));
        QCOMPARE(f.actions.calls, QStringList{"sound /snd/notify.wav"});
        QVERIFY(!f.job.isRunning());
    }

    void splitRefusals_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("unopenable");
        QTest::addColumn<QString>("message");
        // The job's exact text, trailing spaces included.
        const QString tooSmall = QStringLiteral("Source file length is to small.       ");
        QTest::newRow("60 s in 60 s") << "60" << false << tooSmall;
        QTest::newRow("empty") << "" << false << tooSmall;
        // The fake refuses to open this path, and the box carries the path and the engine's error
        // text.
        QTest::newRow("vanished source") << "20" << true
                                         << QString("Error opening the source file.\r\n\r\n/media/a.avi\r\n"
                                                    "Invalid data found when processing input");
    }
    // A refused or failed start: its box, no run, idle again, no end events.
    void splitRefusals()
    {
        QFETCH(QString, box);
        QFETCH(bool, unopenable);
        QFETCH(QString, message);
        SplitFixture f;
        // With a 60 s source, "60" in seconds mode is the one-piece case, refused with the same
        // text as an empty box.
        f.engine.durationSeconds = 60;
        if (unopenable)
            f.engine.unopenable << "/media/a.avi";
        f.setup.Mode = SplitMode::Seconds;
        f.setup.BoxText = box;
        QSignalSpy finished(&f.job, &EngineJob::finished);
        f.job.start(f.setup, item("a.avi"), 1);
        QCOMPARE(f.prompt.texts(), QStringList{message});
        QVERIFY(f.engine.started.isEmpty());
        QVERIFY(!f.job.isRunning());
        QVERIFY(f.job.jobFailed());
        // finished is still emitted exactly once although no run started.
        QCOMPARE(finished.size(), 1);
        QVERIFY(f.actions.calls.isEmpty());
    }

    // An existing piece asks; No keeps it and goes on, Cancel ends the job without events.
    void splitOverwriteQuestion()
    {
        SplitFixture f;
        // 30 s in 3 parts gives 10 s pieces; 1.AVI is free while 2.AVI and 3.AVI exist.
        f.engine.durationSeconds = 30;
        f.setup.BoxText = "3";
        QVERIFY(writeFile(f.setup.DestinationFolder + "2.AVI", "keep"));
        QVERIFY(writeFile(f.setup.DestinationFolder + "3.AVI", "keep"));
        // Answers are used in order: No for 2.AVI, which keeps it and goes on, then Cancel for
        // 3.AVI, so only piece 1 runs.
        f.prompt.answers = {PromptAnswer::No, PromptAnswer::Cancel};
        f.job.start(f.setup, item("a.avi"), 1);
        QCOMPARE(f.prompt.texts(), QStringList({"The file: \r\n" + f.setup.DestinationFolder +
                                                    "2.AVI\r\nis already exists, overwrite it?",
                                                "The file: \r\n" + f.setup.DestinationFolder +
                                                    "3.AVI\r\nis already exists, overwrite it?"}));
        QCOMPARE(f.engine.started.size(), 1);
        QCOMPARE(readFile(f.setup.DestinationFolder + "2.AVI"), QByteArray("keep"));
        QVERIFY(f.job.abortRequested());
        QVERIFY(f.actions.calls.isEmpty());
    }

    // Abort during a piece: the engine is told, no further piece, no end events.
    void splitAbort()
    {
        SplitFixture f;
        f.engine.durationSeconds = 100;
        // An empty onStart leaves the first piece running until the test emits Done itself.
        f.engine.onStart = [](FakeEngine &) {};
        f.job.start(f.setup, item("a.avi"), 1);
        f.prompt.answers = {PromptAnswer::Yes};
        QVERIFY(f.job.askAbort());
        QCOMPARE(f.prompt.texts().last(), "Abort operation?" + QString(33, ' '));
        QVERIFY(f.engine.calls.contains("abort"));
        // The fake's written file is cleared before Done ends the aborted piece.
        f.engine.clearWrittenFile();
        emit f.engine.ConvertDone();
        // Still one run: the abort kept the job from starting piece 2.
        QCOMPARE(f.engine.started.size(), 1);
        QVERIFY(!f.job.isRunning());
        QVERIFY(f.actions.calls.isEmpty());
    }

    void joinedName_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        const QDateTime at(QDate(2010, 7, 23), QTime(14, 5, 9));
        // Expected date built the same way, from the system locale's short format with "/" turned
        // into "-", so the row holds on any locale.
        const QString date = QLocale::system().toString(at.date(), QLocale::ShortFormat).replace('/', '-').toLower();
        // The whole name is lowercased, extension included.
        QTest::newRow("no placeholders") << "My Movie.avi" << "my movie.avi";
        QTest::newRow("default") << "Joined_File-[date]-[time].[dest_extension]"
                                 << "joined_file-" + date + "-14-05-09.avi";
        // "/" becomes "_", so "../x.avi" turns into ".._x.avi", one name inside the destination
        // folder.
        QTest::newRow("slash stays inside") << "../x.[dest_extension]" << ".._x.avi";
    }
    void joinedName()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        const QDateTime at(QDate(2010, 7, 23), QTime(14, 5, 9));
        QCOMPARE(JoinJob::ExpandJoinedName(pattern, "AVI - Audio-Video Interleave", at), expected);
    }

    // Two items bridged in the job's own work folder beside the destination, joined in row
    // order, and the joined file converted into the destination under its template name.
    // A user's "tmp/" folder there, with files named as the old work files were, is left as
    // it was, and the work folder goes with the job.
    void joinThreePhases()
    {
        JoinFixture f({item("clip.avi"), item("song.mp3")});
        // Files named like work files, in a "tmp" folder of the user's, must come through the job
        // untouched.
        QVERIFY(QDir().mkpath(f.setup.DestinationFolder + "tmp"));
        const QStringList mine{"clip.avi.mpeg", "TempJoinedFile.mpeg", "1.mpeg", "joined.mpeg"};
        for (const QString &name : mine)
            QVERIFY(writeFile(f.setup.DestinationFolder + "tmp/" + name, "user"));
        QVERIFY(f.job.start(f.setup));
        QVERIFY(f.waitForIdle());
        QCOMPARE(f.phases, QStringList({"Bridging", "Joining", "Converting", "Idle"}));
        QCOMPARE(f.engine.started.size(), 3);
        // Prints the work path on failure.
        QVERIFY2(f.work.startsWith(f.setup.DestinationFolder + ".tarvelo-work-"), qPrintable(f.work));
        QCOMPARE(f.engine.started[0].run.DestinationFile, f.work + "1.mpeg");
        QCOMPARE(f.engine.started[1].run.DestinationFile, f.work + "2.mpeg");
        QCOMPARE(f.engine.started[2].run.SourceFile, f.work + "joined.mpeg");
        QCOMPARE(f.engine.started[2].run.DestinationFile, f.setup.DestinationFolder + "my movie.avi");
        // Each bridge wrote its source's name, so the joined file lists the items in row order.
        QCOMPARE(f.joined, QByteArray("clip.avi;song.mp3;"));
        QCOMPARE(f.workFolders(), QStringList());
        for (const QString &name : mine)
            QCOMPARE(readFile(f.setup.DestinationFolder + "tmp/" + name), QByteArray("user"));
        QCOMPARE(f.job.joinedFile(), f.setup.DestinationFolder + "my movie.avi");
        QVERIFY(f.log.contains(" - Start bridging..."));
        QVERIFY(f.log.contains(" - Start joining..."));
        QCOMPARE(f.log.last(), QString(" - Done."));
        QCOMPARE(f.actions.calls, QStringList{"sound /snd/notify.wav"});

        QVERIFY(QFile::exists(f.setup.DestinationFolder + "my movie.avi"));
    }

    // Two joins into one folder, one run while the other bridges: each joins its own items.
    void twoJoinsInOneFolderKeepApart()
    {
        JoinFixture first({item("a1.avi"), item("a2.avi")});
        JoinFixture second({item("b1.avi"), item("b2.avi")});
        second.setup.DestinationFolder = first.setup.DestinationFolder;
        second.setup.JoinedNameTemplate = QStringLiteral("Other.[dest_extension]");
        bool secondRan = false;
        // On first's first run only, second is started and run to the end, so a whole second join
        // happens in the same folder while first is bridging.
        first.engine.onStart = [&](FakeEngine &e) {
            first.note(e);
            if (!secondRan) {
                secondRan = true;
                QVERIFY(second.job.start(second.setup));
                QVERIFY(second.waitForIdle());
            }
            writeSourceName(e);
        };
        QVERIFY(first.job.start(first.setup));
        QVERIFY(first.waitForIdle());
        QVERIFY(secondRan);
        // Each job must use its own work folder, or one would join the other's bridged files.
        QVERIFY(first.work != second.work);
        QCOMPARE(first.joined, QByteArray("a1.avi;a2.avi;"));
        QCOMPARE(second.joined, QByteArray("b1.avi;b2.avi;"));
        QCOMPARE(first.workFolders(), QStringList());
    }

    // A joined file that would replace one of its own items is refused before anything
    // runs, --overwrite or not.
    void joinedFileThatIsAnItemIsRefused()
    {
        JoinFixture f({item("a.avi"), item("b.avi")});
        QVERIFY(QDir().mkpath(f.setup.DestinationFolder));
        const QString a = f.setup.DestinationFolder + "a.mpeg";
        QVERIFY(writeFile(a, "the user's video"));
        ItemRow first = item("a.mpeg");
        // The template expands to "a.mpeg" and the first item names that file through "sub/..", so
        // the match has to be found after resolving the path.
        first.Source = f.setup.DestinationFolder + "sub/../a.mpeg";
        // sub is created so that "sub/.." names a real folder.
        QVERIFY(QDir().mkpath(f.setup.DestinationFolder + "sub"));
        f.rows = ItemRowList({first, item("b.avi")});
        f.setup.JoinedNameTemplate = QStringLiteral("A.mpeg");
        f.setup.Overwrite = OverwriteRule::Overwrite;
        // start refuses before any run, leaving the file's content and no work folder behind.
        QVERIFY(!f.job.start(f.setup));
        QCOMPARE(f.prompt.texts(), QStringList{"Destination is the source file, not joined: " + a});
        QVERIFY(f.engine.started.isEmpty());
        QCOMPARE(readFile(a), QByteArray("the user's video"));
        QCOMPARE(f.workFolders(), QStringList());
    }

    // Items of one name from different folders are bridged apart and joined each in its
    // place, without a question about the other's bridged file.
    void sameNamesJoinApart()
    {
        ItemRow other = item("clip.avi");
        other.Source = "/elsewhere/take2.avi";
        // Bridges are named by position, 1.mpeg to 3.mpeg, so the two clip.avi items and the other
        // one never meet and no question is asked.
        JoinFixture f({item("clip.avi"), other, item("clip.avi")});
        QVERIFY(f.job.start(f.setup));
        QVERIFY(f.waitForIdle());
        QCOMPARE(f.prompt.texts(), QStringList{});
        QCOMPARE(f.engine.started.size(), 4);
        QCOMPARE(f.engine.started[1].run.DestinationFile, f.work + "2.mpeg");
        QCOMPARE(f.engine.started[2].run.DestinationFile, f.work + "3.mpeg");
        // The middle item is named clip.avi but its source is take2.avi, and the joined file shows
        // the source's name.
        QCOMPARE(f.joined, QByteArray("clip.avi;take2.avi;clip.avi;"));
    }

    void nothingToJoin()
    {
        JoinFixture f({item("clip.avi")});
        QVERIFY(!f.job.start(f.setup));
        QCOMPARE(f.prompt.texts(),
                 QStringList{"Nothing to join.\r\n\r\nAdd more then one file to the 'Holidays' items list." +
                             QString(13, ' ')});
        QVERIFY(f.engine.started.isEmpty());
        // The refusal comes before the destination folder is made.
        QVERIFY(!QDir(f.setup.DestinationFolder).exists());
    }

    // A failed bridge leaves no file for the join to take as whole: the join stops at it
    // with -5, nothing is converted, no end events, and the window can start again.
    void failedBridgeStopsJoin()
    {
        JoinFixture f({item("a.avi"), item("b.avi"), item("c.avi")});
        QString halfWritten;
        // Only b's bridge writes a partial file and fails with code 3; the others succeed.
        f.engine.onStart = [&](FakeEngine &e) {
            if (e.lastRun().SourceFile.endsWith("b.avi")) {
                halfWritten = e.lastRun().DestinationFile;
                writeFile(e.lastRun().DestinationFile, "half");
                e.finishWithError(3, "Error while encoding");
            } else {
                writeSourceName(e);
            }
        };
        QVERIFY(f.job.start(f.setup));
        QVERIFY(f.waitForIdle());
        QVERIFY(!halfWritten.isEmpty());
        // The partial bridge is deleted along with the work folder.
        QVERIFY(!QFile::exists(halfWritten));
        QCOMPARE(f.workFolders(), QStringList());
        // Three runs, one per item: b's failure does not stop the bridging, and no converting run
        // follows.
        QCOMPARE(f.engine.started.size(), 3);
        QCOMPARE(f.log.last(), QString("Cannot open source file:-1 (-5)"));
        QCOMPARE(f.phases.last(), QString("Idle"));
        QVERIFY(!f.phases.contains("Converting"));
        QVERIFY(f.job.jobFailed());
        QVERIFY(f.actions.calls.isEmpty());
    }

    // Abort in each phase: no Converting after an abort before it, no end events, idle.
    void abortInEachPhase_data()
    {
        QTest::addColumn<QString>("phase");
        QTest::newRow("bridging") << "Bridging";
        QTest::newRow("joining") << "Joining";
        QTest::newRow("converting") << "Converting";
    }
    void abortInEachPhase()
    {
        QFETCH(QString, phase);
        JoinFixture f({item("a.avi"), item("b.avi")});
        if (phase == "Joining") {
            // Bridged files big enough that the join is still copying when Abort comes.
            f.engine.onStart = [](FakeEngine &e) {
                // 32 MiB bridged files keep the join copying long enough for the abort to arrive
                // during it.
                writeFile(e.lastRun().DestinationFile, QByteArray(32 * 1024 * 1024, 'x'));
                emit e.ConvertDone();
            };
            // Abort is asked from the phase signal itself, as soon as Joining begins.
            QObject::connect(&f.job, &JoinJob::phaseChanged, [&f](JoinJob::Phase p) {
                if (p == JoinJob::Phase::Joining) {
                    f.prompt.answers = {PromptAnswer::Yes};
                    QVERIFY(f.job.askAbort());
                }
            });
        } else {
            const bool inBridging = phase == "Bridging";
            f.engine.onStart = [&f, inBridging](FakeEngine &e) {
                const bool converting = e.lastRun().SourceFile.endsWith("joined.mpeg");
                // For Bridging the first bridge run aborts; for Converting the bridges write
                // normally and only the run whose source is joined.mpeg aborts.
                if (converting == inBridging) {
                    writeSourceName(e);
                    return;
                }
                f.prompt.answers = {PromptAnswer::Yes};
                f.job.askAbort();
                e.clearWrittenFile();
                emit e.ConvertDone();
            };
        }
        QSignalSpy finished(&f.job, &EngineJob::finished);
        QVERIFY(f.job.start(f.setup));
        QVERIFY(f.waitForIdle());
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), true);
        QVERIFY(f.phases.contains(phase));
        QCOMPARE(f.phases.contains("Converting"), phase == "Converting");
        QCOMPARE(f.phases.last(), QString("Idle"));
        QVERIFY(f.actions.calls.isEmpty());
        QCOMPARE(f.workFolders(), QStringList());
        QVERIFY(!QFile::exists(f.setup.DestinationFolder + "my movie.avi"));
        // Aborting the first bridge means the second is never started.
        if (phase == "Bridging")
            QCOMPARE(f.engine.started.size(), 1);
    }

    // A destination folder that cannot be created: a clear box, nothing starts.
    void destinationCannotBeCreated()
    {
        JoinFixture f({item("a.avi"), item("b.avi")});
        // A plain file named "file" makes "file/sub/" impossible to create.
        QVERIFY(writeFile(f.env.path("file"), "x"));
        f.setup.DestinationFolder = f.env.path("file/sub/");
        QVERIFY(!f.job.start(f.setup));
        QCOMPARE(f.prompt.texts(), QStringList{"The path: " + f.setup.DestinationFolder + " cannot be created."});
        QVERIFY(!f.job.isRunning());
        QVERIFY(f.engine.started.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSplitJoin)
#include "tst_splitjoin.moc"

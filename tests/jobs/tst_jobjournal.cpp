// The journal a batch job keeps for its resumption: what it holds while the job runs,
// what reading a damaged one gives, the start-up question, and a kill during a write.
#include "FakeEngine.h"
#include "ScriptedPrompt.h"
#include "TestEnv.h"
#include "TestItems.h"
#include "jobs/BatchJob.h"
#include "jobs/JobJournal.h"
#include "jobs/JobRows.h"
#include "items/ItemsListFile.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QDir>
#include <QProcess>
#include <QtTest>
#include <cstdio>

namespace {
JobJournalState sampleState(int rows)
{
    JobJournalState s;
    s.ScenarioName = QStringLiteral("Video MP3");
    s.DestinationFolder = QStringLiteral("/out/");
    s.Overwrite = OverwriteRule::Skip;
    for (int i = 1; i <= rows; ++i) {
        s.Rows.append(item(QStringLiteral("clip %1 \"ü\".avi").arg(i)));
        s.Done.append(i < 3);
    }
    s.InWork = {{3, QStringLiteral("/out/clip 3.mp3")}, {5, QStringLiteral("/out/clip 5.mp3")}};
    for (int i = 1; i <= rows; ++i)
        s.Destinations << QStringLiteral("/out/clip %1%2.mp3").arg(i).arg(i == 2 ? QStringLiteral(" (2)") : QString());
    return s;
}

bool sameState(const JobJournalState &a, const JobJournalState &b)
{
    return a.ScenarioName == b.ScenarioName && a.DestinationFolder == b.DestinationFolder &&
           a.Overwrite == b.Overwrite && a.Rows == b.Rows && a.Done == b.Done && a.InWork == b.InWork && a.Destinations == b.Destinations;
}

void writeText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}
}

class TestJobJournal : public QObject {
    Q_OBJECT
private slots:
    void keepsAStateWhole()
    {
        TestEnv env;
        const std::unique_ptr<JobJournal> owner = JobJournal::begin(env.home());
        QVERIFY(owner);
        const JobJournal &journal = *owner;
        QVERIFY(journal.path().startsWith(env.home()));
        QVERIFY(!journal.exists());
        QString error = QStringLiteral("untouched");
        QVERIFY(!journal.read(&error));
        QVERIFY(error.isEmpty());

        const JobJournalState state = sampleState(5);
        QVERIFY(journal.write(state));
        const std::optional<JobJournalState> back = journal.read();
        QVERIFY(back);
        QVERIFY(sameState(*back, state));
        QCOMPARE(back->JobKind, JobJournalState::Kind::Convert);

        // A join's and a CD's own fields come back too.
        JobJournalState join = sampleState(5);
        join.JobKind = JobJournalState::Kind::Join;
        join.BridgeScenario = QStringLiteral("A Joining Bridge - MPEG");
        join.JoinedFile = QStringLiteral("/out/joined.avi");
        JobJournalState cd = sampleState(5);
        cd.JobKind = JobJournalState::Kind::Cd;
        cd.ScenarioName.clear();
        cd.Drive = QStringLiteral("Disc image (CUE/BIN)");
        cd.Speed = 1764;
        for (const JobJournalState &written : {join, cd}) {
            QVERIFY(journal.write(written));
            const std::optional<JobJournalState> read = journal.read();
            QVERIFY(read);
            QCOMPARE(read->JobKind, written.JobKind);
            QCOMPARE(read->BridgeScenario, written.BridgeScenario);
            QCOMPARE(read->JoinedFile, written.JoinedFile);
            QCOMPARE(read->Drive, written.Drive);
            QCOMPARE(read->Speed, written.Speed);
        }
        QCOMPARE(back->doneCount(), 2);
        QCOMPARE(back->firstRowNotDone(), 3);
    }

    // Row changes are appended beside the state rather than written over it: the state's
    // file stays as it was, reading gives the state with the changes, a line a crash cut
    // short is left out, and the next whole write starts the changes afresh.
    void rowChangesAreAppended_data()
    {
        QTest::addColumn<QByteArray>("torn");
        QTest::addColumn<bool>("damaged");
        QTest::newRow("whole lines") << QByteArray() << false;
        QTest::newRow("a line cut short") << QByteArray("{\"done\":4") << false;
        QTest::newRow("a row past the rows") << QByteArray("{\"done\":9}\n") << true;
    }
    void rowChangesAreAppended()
    {
        QFETCH(QByteArray, torn);
        QFETCH(bool, damaged);
        TestEnv env;
        const std::unique_ptr<JobJournal> owner = JobJournal::begin(env.home());
        QVERIFY(owner);
        const JobJournal &journal = *owner;
        const JobJournalState state = sampleState(5);
        QVERIFY(journal.write(state));
        const QFileInfo before(journal.path());
        QVERIFY(journal.markDone(3));
        QVERIFY(journal.markInWork(4, QStringLiteral("/out/clip 4.mp3")));
        QVERIFY(journal.markDone(5));
        const QFileInfo after(journal.path());
        QCOMPARE(after.size(), before.size());
        QCOMPARE(after.lastModified(), before.lastModified());
        const QString progress = journal.path().chopped(QStringLiteral(".journal").size()) + QStringLiteral(".progress");
        QFile file(progress);
        QVERIFY(file.open(QIODevice::Append));
        file.write(torn);
        file.close();

        QString error;
        const std::optional<JobJournalState> back = journal.read(&error);
        QCOMPARE(!back, damaged);
        if (damaged) {
            QCOMPARE(error, QString("the job journal " + journal.path() + " is damaged"));
            return;
        }
        QCOMPARE(back->Done, QVector<bool>({true, true, true, false, true}));
        QCOMPARE(back->InWork, (QMap<int, QString>{{4, QStringLiteral("/out/clip 4.mp3")}}));
        QCOMPARE(back->Rows, state.Rows);
        QCOMPARE(back->Destinations, state.Destinations);

        QVERIFY(journal.write(state));
        QVERIFY(!QFileInfo::exists(progress));
        const std::optional<JobJournalState> rewritten = journal.read();
        QVERIFY(rewritten);
        QVERIFY(sameState(*rewritten, state));
        journal.remove();
        QCOMPARE(QDir(env.path("jobs")).entryList(QDir::Files), QStringList());
    }

    void damagedJournalsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("text");
        const auto journal = [](const QByteArray &fields) {
            return "{\"format\":\"tarvelo job journal 1\",\"scenario\":\"A General\",\"destination\":\"/out/\","
                   "\"existing\":\"ask\"," + fields + "}";
        };
        const QByteArray oneRow = QJsonDocument(QJsonObject{{"rows", ItemsListText({item("a.avi")})}})
                                      .toJson(QJsonDocument::Compact)
                                      .mid(1)
                                      .chopped(1);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("cut short") << journal(oneRow + ",\"done\":[]").left(60);
        QTest::newRow("not an object") << QByteArray("[1,2,3]");
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe", 3);
        QTest::newRow("other format") << journal(oneRow).replace("journal 1", "journal 9");
        QTest::newRow("no rows") << journal("\"rows\":\"\",\"done\":[],\"inWork\":[]");
        QTest::newRow("done past the rows") << journal(oneRow + ",\"done\":[2],\"inWork\":[]");
        QTest::newRow("done row zero") << journal(oneRow + ",\"done\":[0],\"inWork\":[]");
        QTest::newRow("row in work past the rows") << journal(oneRow + ",\"done\":[],\"inWork\":[{\"row\":2}]");
        QTest::newRow("row in work not a row") << journal(oneRow + ",\"done\":[],\"inWork\":[\"a\"]");
        QTest::newRow("rows in work not a list") << journal(oneRow + ",\"done\":[],\"inWork\":1");
        QTest::newRow("claimed names not one a row") << journal(oneRow + ",\"done\":[],\"inWork\":[],\"destinations\":[\"a\",\"b\"]");
        QTest::newRow("unknown kind") << journal(oneRow + ",\"done\":[],\"inWork\":[],\"kind\":\"burn\"");
        QTest::newRow("a join without its joined file")
            << journal(oneRow + ",\"done\":[],\"inWork\":[],\"kind\":\"join\",\"bridge\":\"B\"");
        QTest::newRow("unknown rule") << journal(oneRow + ",\"done\":[],\"inWork\":[]").replace("\"ask\"", "\"maybe\"");
    }
    void damagedJournalsAreRefused()
    {
        QFETCH(QByteArray, text);
        TestEnv env;
        const std::unique_ptr<JobJournal> owner = JobJournal::begin(env.home());
        QVERIFY(owner);
        const JobJournal &journal = *owner;
        writeText(journal.path(), text);
        QString error;
        QVERIFY(!journal.read(&error));
        QCOMPARE(error, QString("the job journal " + journal.path() + " is damaged"));

        // At start-up a damaged journal is said and removed, and nothing is asked.
        ScriptedPrompt prompt;
        QVERIFY(!AskToResumeJob(journal));
        QCOMPARE(prompt.texts(), QStringList{"The job journal " + journal.path() + " is damaged; it is removed."});
        QVERIFY(!journal.exists());
    }

    void theStartUpQuestion_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes resumes") << true;
        QTest::newRow("no forgets") << false;
    }
    void theStartUpQuestion()
    {
        QFETCH(bool, yes);
        TestEnv env;
        ScriptedPrompt prompt;
        const std::unique_ptr<JobJournal> owner = JobJournal::begin(env.home());
        QVERIFY(owner);
        const JobJournal &journal = *owner;
        JobJournalState state = sampleState(5);
        state.DestinationFolder = env.home();
        // What the row in work was writing when its process died, beside the file it would
        // have replaced; and files of other names and patterns.
        state.InWork = {{3, makeFile(env.path("clip 3.mp3"))}};
        const QString incomplete = makeFile(env.path(".tarvelo-a1B2c3.part"));
        const QStringList kept{state.InWork[3], makeFile(env.path("clip 2.mp3")),
                               makeFile(env.path(".clip 2.mp3.a1B2c3.part")), makeFile(env.path(".tarvelo-a1B2c3.partial"))};
        QVERIFY(journal.write(state));

        prompt.answers = {yes ? PromptAnswer::Yes : PromptAnswer::No};
        const std::optional<JobJournalState> resumed = AskToResumeJob(journal);
        QCOMPARE(prompt.texts(), QStringList{"Resume the interrupted job \"Video MP3\" into " + env.home() + " (2 of 5 done)?"});
        QCOMPARE(prompt.shown[0].buttons, PromptButtons::YesNo);
        QCOMPARE(bool(resumed), yes);
        if (yes)
            QVERIFY(sameState(*resumed, state));
        // Either way the row in work's incomplete output is gone and every other file stays.
        QVERIFY(!QFileInfo::exists(incomplete));
        for (const QString &file : kept)
            QVERIFY2(QFileInfo::exists(file), qPrintable(file));
        QCOMPARE(journal.exists(), yes);
    }

    // While a job runs the journal names the row in work and the rows done; a job that ends
    // in any way leaves none.
    void aJobKeepsItUpToDate_data()
    {
        QTest::addColumn<bool>("abortInSecond");
        QTest::newRow("finished") << false;
        QTest::newRow("aborted") << true;
    }
    void aJobKeepsItUpToDate()
    {
        QFETCH(bool, abortInSecond);
        TestEnv env;
        ScriptedPrompt prompt;
        FakeEngine engine;
        ItemRowList rows({item("a.avi"), item("b.avi"), item("c.avi")});
        const std::unique_ptr<JobJournal> owner = JobJournal::begin(env.home());
        QVERIFY(owner);
        const JobJournal &journal = *owner;
        BatchJob job(engine, rows);
        job.setJournal(&journal);
        QStringList seen;
        engine.onStart = [&](FakeEngine &e) {
            const std::optional<JobJournalState> s = journal.read();
            QVERIFY(s);
            QCOMPARE(s->InWork.size(), 1);
            const int inWork = s->InWork.firstKey();
            seen << QStringLiteral("%1 %2 %3").arg(inWork).arg(s->doneCount()).arg(FileNameOfPath(s->InWork.first()));
            if (abortInSecond && inWork == 2) {
                job.abort();
                e.finishWithError(6, QStringLiteral("aborted"));
                return;
            }
            e.finishWithOutput();
        };
        BatchJobSetup setup;
        setup.DestinationFolder = env.path("out/");
        QVERIFY(QDir().mkpath(setup.DestinationFolder));
        setup.ScenarioName = QStringLiteral("A General");
        job.start(setup);
        QVERIFY(!job.isRunning());
        QCOMPARE(seen, abortInSecond ? QStringList({"1 0 a.avi", "2 1 b.avi"})
                                     : QStringList({"1 0 a.avi", "2 1 b.avi", "3 2 c.avi"}));
        QVERIFY(!journal.exists());
    }

    // A long row's run reports each segment it finishes: the journal keeps them per row,
    // a job resumed from it hands them and the row's segment folder to the engine, and
    // the folder goes when the row has ended.
    void segmentsAreJournaledAndHandedOn()
    {
        TestEnv env;
        ScriptedPrompt prompt;
        FakeEngine engine;
        ItemRowList rows({item("a.avi"), item("b.avi")});
        const std::unique_ptr<JobJournal> owner = JobJournal::begin(env.home());
        QVERIFY(owner);
        const JobJournal &journal = *owner;
        BatchJobSetup setup;
        setup.DestinationFolder = env.path("out/");
        QVERIFY(QDir().mkpath(setup.DestinationFolder));
        setup.ScenarioName = QStringLiteral("A General");
        std::optional<JobJournalState> during;
        {
            BatchJob job(engine, rows);
            job.setJournal(&journal);
            // The second row stops half way, as if the process were killed: its run never ends.
            engine.onStart = [&](FakeEngine &e) {
                if (e.lastRun().SourceFile.endsWith("a.avi")) {
                    e.finishWithOutput();
                    return;
                }
                QVERIFY(QDir().mkpath(e.lastRun().SegmentFolder));
                emit e.ConvertSegmentDone(0);
                emit e.ConvertSegmentDone(1);
                during = journal.read();
            };
            job.start(setup);
            QCOMPARE(engine.started.size(), 2);
            QCOMPARE(engine.started[1].run.SegmentFolder, journal.segmentFolder(2));
            QVERIFY(engine.started[1].run.SegmentsDone.isEmpty());
        }
        QVERIFY(during);
        QCOMPARE(during->SegmentsDone, (QMap<int, QList<int>>{{2, {0, 1}}}));
        QVERIFY(QFileInfo(journal.segmentFolder(2)).isDir());

        // The resumed job starts the second row with the segments done, and ends it.
        engine.started.clear();
        engine.onStart = [](FakeEngine &e) { e.finishWithOutput(); };
        const std::optional<JobJournalState> left = journal.read();
        QVERIFY(left);
        BatchJob resumed(engine, rows);
        resumed.setJournal(&journal);
        resumed.start(setup, left->Done, left->Destinations);
        QCOMPARE(engine.started.size(), 1);
        QCOMPARE(engine.started[0].run.SegmentsDone, (QList<int>{0, 1}));
        QCOMPARE(engine.started[0].run.SegmentFolder, journal.segmentFolder(2));
        QVERIFY(!journal.exists());
        QVERIFY(!QFileInfo::exists(journal.segmentFolder(2)));
        QCOMPARE(QDir(env.path("jobs")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // A resumed job converts exactly the rows not done, under their own row numbers.
    void aResumedJobConvertsTheRest()
    {
        TestEnv env;
        ScriptedPrompt prompt;
        FakeEngine engine;
        ItemRowList rows({item("a.avi"), item("b.avi"), item("c.avi"), item("d.avi"), item("e.avi")});
        const std::unique_ptr<JobJournal> owner = JobJournal::begin(env.home());
        QVERIFY(owner);
        const JobJournal &journal = *owner;
        BatchJob job(engine, rows);
        job.setJournal(&journal);
        QList<int> ended;
        QObject::connect(&job, &BatchJob::itemEnded, [&](int row) { ended << row; });
        QStringList totals;
        QObject::connect(&job, &BatchJob::totalCaption, [&](const QString &t) { totals << t; });
        BatchJobSetup setup;
        setup.DestinationFolder = env.path("out/");
        QVERIFY(QDir().mkpath(setup.DestinationFolder));
        job.start(setup, {true, true, false, true, false});
        QCOMPARE(ended, (QList<int>{3, 5}));
        QCOMPARE(engine.probed(), (QStringList{"/media/c.avi", "/media/e.avi"}));
        QCOMPARE(totals.first(), QString("Total (3/5)"));
        QCOMPARE(job.convertedCount(), 2);
        QVERIFY(!journal.exists());
    }

    // A job's journal holds the names its rows claimed, and a resumed job writes under them:
    // the second of two like-named rows goes on into its "(2)" name, past the first row's
    // finished output, instead of meeting it and being skipped.
    void aResumedJobKeepsItsClaimedNames()
    {
        TestEnv env;
        ScriptedPrompt prompt;
        FakeEngine engine;
        ItemRow second = item("clip.avi");
        second.Source = QStringLiteral("/elsewhere/clip.avi");
        ItemRowList rows({item("clip.avi"), second});
        BatchJobSetup setup;
        setup.DestinationFolder = env.path("out/");
        setup.ScenarioName = QStringLiteral("A General");
        setup.Overwrite = OverwriteRule::Skip;
        QVERIFY(QDir().mkpath(setup.DestinationFolder));
        const std::unique_ptr<JobJournal> owner = JobJournal::begin(env.home());
        QStringList claimed, written;
        engine.onStart = [&](FakeEngine &e) {
            if (claimed.isEmpty()) {
                const std::optional<JobJournalState> state = owner->read();
                QVERIFY(state);
                claimed = state->Destinations;
            }
            written << e.lastRun().DestinationFile;
            e.finishWithOutput();
        };
        {
            BatchJob job(engine, rows);
            job.setJournal(owner.get());
            job.start(setup);
        }
        QCOMPARE(claimed.size(), 2);
        QCOMPARE(QFileInfo(claimed[1]).completeBaseName(), QStringLiteral("clip (2)"));
        QCOMPARE(written, claimed);

        // As if the job had been killed while the second row was in work.
        QVERIFY(QFile::remove(claimed[1]));
        QVERIFY(QFileInfo::exists(claimed[0]));
        written.clear();
        BatchJob resumed(engine, rows);
        QList<BatchJob::ItemEnding> endings;
        QObject::connect(&resumed, &BatchJob::itemEnded,
                         [&](int, const QString &, BatchJob::ItemEnding ending) { endings << ending; });
        resumed.start(setup, {true, false}, claimed);
        QCOMPARE(written, QStringList{claimed[1]});
        QCOMPARE(endings, QList<BatchJob::ItemEnding>{BatchJob::ItemEnding::Converted});
    }

    // Each job has its own journal: one that runs is never offered for resumption, one
    // whose process is gone is, oldest first, and only one process can take it over.
    void jobsInOneHomeKeepTheirOwnJournals()
    {
        TestEnv env;
        std::unique_ptr<JobJournal> first = JobJournal::begin(env.home());
        std::unique_ptr<JobJournal> second = JobJournal::begin(env.home());
        QVERIFY(first && second);
        QVERIFY(first->path() != second->path());
        QVERIFY(first->write(sampleState(5)));
        QVERIFY(second->write(sampleState(6)));
        QCOMPARE(JobJournal::interrupted(env.home()), QStringList());
        // Each sees the names the other running job claimed, never its own.
        QCOMPARE(first->othersOutputs(), sampleState(6).Destinations);
        QCOMPARE(second->othersOutputs(), sampleState(5).Destinations);

        // The second ends well and removes its own journal only; the first "dies".
        second->remove();
        second.reset();
        const QString firstPath = first->path();
        first.reset();
        QCOMPARE(JobJournal::interrupted(env.home()), QStringList{firstPath});
        // An interrupted job's names are nobody's now.
        QCOMPARE(JobJournal::begin(env.home())->othersOutputs(), QStringList());
        std::unique_ptr<JobJournal> taken = JobJournal::takeOver(firstPath);
        QVERIFY(taken);
        QVERIFY(!JobJournal::takeOver(firstPath));
        QCOMPARE(JobJournal::interrupted(env.home()), QStringList());
        const std::optional<JobJournalState> state = taken->read();
        QVERIFY(state);
        QCOMPARE(state->Rows.size(), 5);

        // Journals sort by the moment their job began.
        std::unique_ptr<JobJournal> later = JobJournal::begin(env.home());
        QVERIFY(later->write(sampleState(7)));
        const QString laterPath = later->path();
        later.reset();
        taken.reset();
        QCOMPARE(JobJournal::interrupted(env.home()), (QStringList{firstPath, laterPath}));
    }

    // A process killed while it writes the journal leaves the previous state or the new
    // one whole. The writer is this program itself, rewriting the journal without pause.
    void aKillDuringAWriteLeavesAWholeJournal()
    {
        if (qEnvironmentVariableIsSet("TARVELO_JOURNAL_WRITER")) {
            const JobJournal journal(qEnvironmentVariable("TARVELO_JOURNAL_WRITER"));
            JobJournalState a = sampleState(40), b = sampleState(30);
            b.InWork.clear();
            for (int i = 0;; ++i) {
                journal.write(i % 2 ? a : b);
                if (i == 0) {
                    std::fputs("writing\n", stdout);
                    std::fflush(stdout);
                }
            }
        }
        TestEnv env;
        const QString path = env.path("job-journal.json");
        const JobJournal journal(path);
        JobJournalState a = sampleState(40), b = sampleState(30);
        b.InWork.clear();
        QVERIFY(journal.write(a));
        for (int kill = 0; kill < 30; ++kill) {
            QProcess writer;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("TARVELO_JOURNAL_WRITER", path);
            writer.setProcessEnvironment(environment);
            writer.start(QCoreApplication::applicationFilePath(), {"aKillDuringAWriteLeavesAWholeJournal"});
            QVERIFY(writer.waitForStarted());
            // Once it writes without pause, at moments spread over many writes.
            while (!writer.readAllStandardOutput().contains("writing"))
                QVERIFY(writer.waitForReadyRead(60000));
            QTest::qWait(5 + 3 * kill);
            writer.kill(); // SIGKILL
            QVERIFY(writer.waitForFinished());
            QString error;
            const std::optional<JobJournalState> back = journal.read(&error);
            QVERIFY2(back, qPrintable(error));
            QVERIFY(sameState(*back, a) || sameState(*back, b));
        }
    }
};

QTEST_GUILESS_MAIN(TestJobJournal)
#include "tst_jobjournal.moc"

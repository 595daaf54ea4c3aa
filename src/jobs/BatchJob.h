#pragma once
#include "jobs/EngineJob.h"
#include "jobs/JobJournal.h"
#include "jobs/RunPlan.h"
#include "platform/engine/Loudness.h"
#include "scenarios/Scenario.h"
#include "support/Worker.h"
#include <QMap>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class JobRows;

// One batch job, complete: it is logged in full when it starts.
struct BatchJobSetup {
    QString DestinationFolder; // ends in "/"
    QString ScenarioName;
    Scenario Settings;
    OverwriteRule Overwrite = OverwriteRule::Ask;
    EndEventChoices EndEvents;
    // How many items are converted side by side, at most one a core; 0 decides by the
    // scenario: two where one run leaves a core idle, else one.
    int SideBySide = 0;

    QString describe() const;
};

// The codec threads of a run that starts while othersInWork items are in work beside it and
// notStarted items are still to start, in a job of lanes lanes on cores cores: the runs that
// will share the cores share them evenly; a run that will be alone gets 0 (one a core).
int runCodecThreads(int cores, int lanes, int othersInWork, int notStarted);

// Converts every row of a list with one scenario into one folder, by driving converter
// engines through their events: one row after another, or, where it pays, several side by
// side on engines made like the one given, while rows, log, boxes and item endings keep the
// order of the list. Free of windows: the converter window and the command line show what it
// reports through its signals; questions and boxes go through the prompt service.
class BatchJob : public EngineJob {
    Q_OBJECT
public:
    // How one item ended.
    enum class ItemEnding { Converted, Skipped, Failed, Aborted };
    Q_ENUM(ItemEnding)

    // Neither engine nor rows are owned; both must outlive the job. End-of-job events run
    // only when actions are given.
    BatchJob(VideoEngine &engine, JobRows &rows, EndEventActions *actions = nullptr,
               QObject *parent = nullptr);
    ~BatchJob() override;

    // Asks about a missing destination folder and creates it. False when the job must not
    // start; nothing of the job has changed then. Adds a final "/" to the folder.
    static bool CheckDestinationFolder(QString &folder);

    // Starts the job with the first row not done (done: one flag a row; empty for none).
    // A resumed job gives the destinations it had claimed, one a row, and keeps them.
    // The folder must exist.
    void start(const BatchJobSetup &setup, const QVector<bool> &done = {}, const QStringList &claimed = {});
    // Keeps the journal up to date while the job runs and removes it when the job ends.
    // Not owned; must outlive the job.
    void setJournal(const JobJournal *journal) { m_journal = journal; }
    // The monotonic milliseconds the whole job's time left is learned from; a steady
    // clock unless a test gives its own.
    void setClock(std::function<qint64()> milliseconds) { m_clock = std::move(milliseconds); }
    // The cores the job may use side by side; the machine's unless a test gives its own.
    void setCores(int cores) { m_cores = cores; }

    void abort() override;
    void tick() override;

    // Holds the items in work where they are and starts no other until resume(); the time
    // left does not count the pause.
    void pause();
    void resume();
    bool isPaused() const { return m_paused; }
    // Starts no other item and ends the job once the items in work have ended; the rows not
    // started stay in the journal, for a later resume. An item waiting to ask about its
    // existing file has not started: it stays too.
    void stopAfterItem();
    bool stopsAfterItem() const { return m_stopAfterItem; }
    // Rows not done when the job ended: left for a later resume after stopAfterItem.
    int rowsLeft() const { return int(m_journalState.Done.count(false)); }

    int convertedCount() const { return m_converted; }
    int skippedCount() const { return m_skipped; }
    int failedCount() const { return m_failed; }
    JobOutcome outcome() const override { return {JobFailed, m_converted, rowCount(), m_failed}; }
    // The earliest row in work: the one the item's displays show.
    int currentRow() const { return m_shownRow; }
    int rowCount() const;
    // How many items the job converts side by side.
    int sideBySide() const { return m_laneCount; }

signals:
    // One item has ended (row counts from 1). failure: why a Failed item failed, in a line;
    // for a Converted item, what the run warned of ("source ended at ..."), or empty.
    void itemEnded(int row, const QString &destination, BatchJob::ItemEnding ending, const QString &failure);
    void pausedChanged(bool paused);

private:
    // Where one item at a time is converted, on an engine of its own.
    struct Lane {
        EngineRun *run;
        std::unique_ptr<VideoEngine> ownEngine; // for every lane but the first
        std::unique_ptr<EngineRun> ownRun;
        int row = 0;          // 1-based row in work; 0 while idle
        bool waiting = false; // its destination exists: it asks when its row is the earliest
        QString destination;
        QString shownBefore;  // the row's progress text before the job took it
        int percent = 0;
    };
    // What an item has reported and the job has not shown yet: earlier items come first.
    struct Report {
        QList<std::function<void()>> pending;
        bool ended = false;
    };

    int lanesFor(const BatchJobSetup &setup) const;
    // Starts what can start, shows what may be shown and ends the job when all is done;
    // what happens meanwhile (an engine event, a box's own events) comes back here.
    void pump();
    // Shows the reports of the earliest row in work, up to its end, and of the rows after it
    // that have ended; every report when all is set.
    void release(bool all);
    bool startNext();
    void prepareItem(Lane &lane, int row);
    void launchItem(Lane &lane);
    // An item that fails before any run starts: marked, logged and counted; the job goes on.
    void failWithoutRun(Lane &lane, const QString &rowText, const QString &logText);
    void finishItem(Lane &lane, bool checkOutput);
    // Counts the lane's item's ending and reports it; the lane is idle again.
    void endItem(Lane &lane, ItemEnding ending, const QString &failure);
    Lane &laneOf(const EngineRun &run);
    void onProgress(EngineRun &run, int percent, int position, double framesPerSecond) override;
    void onDone(EngineRun &run) override;
    void onRunError(EngineRun &run, const QString &rowText) override;
    void onSegmentDone(EngineRun &run, int index) override;
    void inOrder(const EngineRun &run, const std::function<void()> &report) override;
    void say(int row, const std::function<void()> &report);
    // Lets go of the items waiting to ask: after an abort they do not start.
    void forgetWaiting();
    void stopRun() override;
    void releaseRuns() override;
    void showJobTimeLeft();
    void planOutputs(const QStringList &claimed);
    QString wantedDestination(int row) const;
    void writeJournal();
    // Album mode: measures every row's sound on a worker, then gives the job its one gain
    // and starts the items.
    void measureAlbum();
    void albumMeasured(const QMap<int, LoudnessMeasure> &measures, const QStringList &failures);
    // What a row converts, in source seconds: its range, else its whole length.
    double rowSeconds(int index) const;

    JobRows &m_rows;
    BatchJobSetup m_setup;
    QVector<PlannedOutput> m_outputs; // one a row, planned when the job starts
    const JobJournal *m_journal = nullptr;
    JobJournalState m_journalState;
    std::vector<Lane> m_lanes;
    int m_laneCount = 1;   // lanes of this job
    int m_cores;
    int m_nextRow = 1;     // the next row to start
    int m_shownRow = 1;    // the earliest row not yet shown to its end
    QMap<int, Report> m_reports; // rows started and not yet shown to their end
    bool m_pumping = false, m_pumpAgain = false;
    int m_converted = 0, m_skipped = 0, m_failed = 0;
    // For the whole job's time left: when it started, and the source seconds of the runs
    // that have ended.
    std::function<qint64()> m_clock;
    qint64 m_jobStarted = 0;
    qint64 m_pausedAt = 0;
    bool m_paused = false, m_stopAfterItem = false;
    double m_jobSecondsDone = 0;
    // Album mode: the job's gain and each row's measure, once all rows were measured.
    std::optional<AlbumLoudness> m_album;
    QMap<int, LoudnessMeasure> m_measures;
    bool m_albumPending = false; // measuring
    std::atomic<bool> m_stopMeasuring{false};
    Worker m_measuring{this}; // last: stopped before what it reports to goes
};

#pragma once
#include "jobs/EngineJob.h"
#include "jobs/JobJournal.h"
#include "jobs/OutputNames.h"
#include "scenarios/Scenario.h"
#include <functional>

class JobRows;

// One batch job, complete: it is logged in full when it starts.
struct BatchJobSetup {
    QString DestinationFolder; // ends in "/"
    QString ScenarioName;
    Scenario Settings;
    OverwriteRule Overwrite = OverwriteRule::Ask;
    EndEventChoices EndEvents;

    QString describe() const;
};

// Converts every row of a list, one after another, with one scenario into one folder,
// by driving a converter engine through its events. Free of windows: the converter window
// and the command line show what it reports through its signals; questions and boxes go
// through the prompt service.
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

    // Asks about a missing destination folder and creates it. False when the job must not
    // start; nothing of the job has changed then. Adds a final "/" to the folder.
    static bool CheckDestinationFolder(QString &folder);

    // Starts the job with the first row not done (done: one flag a row; empty for none).
    // The folder must exist.
    void start(const BatchJobSetup &setup, const QVector<bool> &done = {});
    // Keeps the journal up to date while the job runs and removes it when the job ends.
    // Not owned; must outlive the job.
    void setJournal(const JobJournal *journal) { m_journal = journal; }
    // The monotonic milliseconds the whole job's time left is learned from; a steady
    // clock unless a test gives its own.
    void setClock(std::function<qint64()> milliseconds) { m_clock = std::move(milliseconds); }

    int convertedCount() const { return m_converted; }
    int skippedCount() const { return m_skipped; }
    int failedCount() const { return m_failed; }
    JobOutcome outcome() const override { return {JobFailed, m_converted, rowCount(), m_failed}; }
    int currentRow() const { return CurrentRow; }
    int rowCount() const;

signals:
    // One item has ended (row counts from 1). failure: why a Failed item failed, in a line;
    // for a Converted item, what the run warned of ("source ended at ..."), or empty.
    void itemEnded(int row, const QString &destination, BatchJob::ItemEnding ending, const QString &failure);

private:
    void ConvertNextItem();
    bool startItem();
    // An item that fails before any run starts: marked, logged and counted; the job goes on.
    void failWithoutRun(const QString &rowText, const QString &logText);
    void finishItem(bool checkOutput);
    // Counts the current item's ending and reports it.
    void endItem(ItemEnding ending, const QString &failure);
    void onProgress(int percent, int position, double framesPerSecond) override;
    void onDone() override;
    void onRunError(const QString &rowText) override;
    void onTick() override;
    void writeJournal();
    // What a row converts, in source seconds: its range, else its whole length.
    double rowSeconds(int index) const;

    JobRows &m_rows;
    BatchJobSetup m_setup;
    QString m_destination; // of the current item
    OutputNames m_names;
    const JobJournal *m_journal = nullptr;
    JobJournalState m_journalState;
    int CurrentRow = 1;
    int m_converted = 0, m_skipped = 0, m_failed = 0;
    // For the whole job's time left: when it started, and the source seconds of the runs
    // that have ended.
    std::function<qint64()> m_clock;
    qint64 m_jobStarted = 0;
    double m_jobSecondsDone = 0;
};

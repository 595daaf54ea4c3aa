#pragma once
#include "jobs/EngineJob.h"
#include "jobs/JobJournal.h"
#include "jobs/LosslessJoin.h"
#include "scenarios/Scenario.h"
#include "support/WorkArea.h"
#include "support/Worker.h"
#include <atomic>
#include <optional>
#include <QDateTime>
#include <QSize>
#include <memory>

class JobRows;
class FileJoiner;

struct JoinSetup {
    QString DestinationFolder;   // created when missing
    Scenario Bridge;             // an MPEG scenario every item is bridged with
    Scenario Destination;        // the scenario of the joined file
    QString JoinedNameTemplate;  // "[date]", "[time]", "[dest_extension]"
    QString ListName;            // the items list, named when there is nothing to join
    QString BridgeName, ScenarioName; // the two scenarios' names, for the journal
    QString ClaimedJoinedFile;   // a resumed join's joined file, as it was claimed
    OverwriteRule Overwrite = OverwriteRule::Ask;
    EndEventChoices EndEvents;
};

// Joins every row into one file: each item is bridged into an MPEG file in the job's own
// work folder beside the destination, the bridged files are concatenated byte by byte in
// row order, and the result is converted into the destination folder. A destination
// scenario that keeps the codecs joins the items by copying their packets instead, an item
// whose streams differ from the first's encoded alone to match it beforehand. The work
// folder and all in it go when the job ends, however it ends.
class JoinJob : public EngineJob {
    Q_OBJECT
public:
    enum class Phase { Idle, Bridging, Joining, Converting };
    Q_ENUM(Phase)

    JoinJob(VideoEngine &engine, JobRows &rows, EndEventActions *actions, QObject *parent = nullptr);
    ~JoinJob() override;

    // False when nothing started: fewer than two rows, no folder to work in, or a joined
    // file that would replace one of the items.
    bool start(const JoinSetup &setup);
    // Keeps a journal of the job while it runs, so that an interrupted join is made again
    // into the name it claimed; removes it when the job ends. Not owned; must outlive the job.
    void setJournal(const JobJournal *journal) { m_journal = journal; }

    Phase phase() const { return m_phase; }
    // The joined file written by the last job; empty until one was.
    QString joinedFile() const { return m_joinedFile; }
    // The job's work folder while it runs; empty otherwise.
    QString workFolder() const { return m_work.path(); }
    // The joined file's name template a new job starts with.
    static QString DefaultJoinedName() { return QStringLiteral("Joined_File-[date]-[time].[dest_extension]"); }

    // Deletes the job's work folder and all in it; nothing else.
    void DeleteTempFiles();

    static QString ExpandJoinedName(const QString &nameTemplate, const QString &convertTo, const QDateTime &now);

signals:
    void phaseChanged(JoinJob::Phase phase);

private:
    void setPhase(Phase phase);
    void StartPhase();
    void BridgeNextItem();
    bool startBridge();
    void EndBridging();
    void ConvertJoinedFile();
    void endConverting();
    void stopRun() override;
    void onDone(EngineRun &run) override;
    void onProgress(EngineRun &run, int percent, int position, double framesPerSecond) override;
    void onJoinProgress(const QString &file, int index, int percent);
    void onJoinDone();
    void onJoinError(int number, const QString &description);
    QString bridgedFile(int row) const;
    // Starts the join by packets when the destination scenario keeps the codecs and the
    // items allow it; false leaves the job to the bridges.
    bool startLosslessJoin();
    void joinByPackets();
    void onPacketJoinEnded(const QString &written, const QString &error);

    JobRows &m_rows;
    JoinSetup m_setup;
    Phase m_phase = Phase::Idle;
    // The job has ended, however: its work folder and journal go.
    void endOfJob();

    WorkArea m_work;
    const JobJournal *m_journal = nullptr;
    PlannedOutput m_joined; // the joined file's destination, planned when the job starts
    std::unique_ptr<FileJoiner> FileTools;
    QString m_joinedFile;
    QSize m_bridgeSize; // the first bridged item's picture size
    int CurrentRow = 1;
    std::optional<LosslessJoinPlan> m_lossless; // set while the job joins by packets
    QStringList m_sources;
    std::atomic<bool> m_joinStop{false};
    Worker m_joinWorker{this}; // last: it stops the packet copy before the job goes
};

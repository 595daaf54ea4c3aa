#pragma once
#include "items/ItemRow.h"
#include "jobs/EngineJob.h"
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QVector>
#include <memory>
#include <optional>

// Where a batch job stands, as kept for its resumption after a crash: enough to convert
// the rows it has not finished with the same scenario into the same folder.
struct JobJournalState {
    // What the job is: a convert (a split is journaled as the convert of its pieces), a
    // join, or a CD; each is resumed as the job it was.
    enum class Kind { Convert, Join, Cd };
    Kind JobKind = Kind::Convert;
    QString ScenarioName;      // a join's: the scenario of the joined file; a CD's: none
    QString DestinationFolder; // ends in "/"
    OverwriteRule Overwrite = OverwriteRule::Ask;
    QVector<ItemRow> Rows;
    QVector<bool> Done;  // one a row: the row has ended (converted, skipped or failed)
    // The 1-based rows whose runs have started, one or several side by side, each with
    // the file it writes, incomplete until the row is done.
    QMap<int, QString> InWork;
    // The segments (0-based) a long row's run has finished, kept in the row's segment
    // folder; a resumed run takes them and encodes the rest.
    QMap<int, QList<int>> SegmentsDone;
    // The destination claimed for each row when the job was planned; a resumed job keeps
    // them, so a row that had to take "clip (2).mp4" does not meet an earlier row's file.
    QStringList Destinations;
    QString BridgeScenario; // a join's bridging scenario
    QString JoinedFile;     // the joined file's name, claimed when the join was planned
    QString Drive;          // the CD drive's name
    int Speed = 0;          // the CD's write speed, KB/s

    int doneCount() const;
    // 1-based; rowCount() + 1 when every row is done.
    int firstRowNotDone() const;
};

// A small file in the application home's "jobs/" folder that one running batch job keeps up
// to date; each job has its own, so jobs running at once never share one. A whole write
// replaces the file at once, so a crash or kill at any moment leaves either the previous
// state or the new one, never a mix. What happens to single rows afterwards is appended,
// one line a change, to a progress file beside it, so that a list of thousands of rows is
// not written again at every item; a line cut short by a crash is ignored. The job's
// process holds a lock beside it while it lives: a journal whose lock is free belongs to
// an interrupted job.
class JobJournal {
public:
    explicit JobJournal(const QString &path);
    ~JobJournal();
    JobJournal(const JobJournal &) = delete;
    JobJournal &operator=(const JobJournal &) = delete;

    // The journal of a job that starts now, locked as this process's. Null, with error set,
    // when the home's "jobs/" folder cannot be made.
    static std::unique_ptr<JobJournal> begin(const QString &home, QString *error = nullptr);
    // The journals of jobs whose process is gone, oldest first.
    static QStringList interrupted(const QString &home);
    // Takes over an interrupted job's journal to resume it: locked as this process's. Null
    // when another process holds it.
    static std::unique_ptr<JobJournal> takeOver(const QString &path);
    // The job's name among the home's journals: what "--resume ID" takes.
    QString id() const;
    // The destinations claimed by the other jobs of the home that are running now.
    QStringList othersOutputs() const;

    const QString &path() const { return m_path; }
    bool exists() const;
    // False when the file could not be written; the job goes on without it. Starts the
    // progress file afresh.
    bool write(const JobJournalState &state) const;
    // A row's run has started, writing file (in InWork); appended to the progress file.
    bool markInWork(int row, const QString &file) const;
    // A row has ended: done, no longer in work; appended to the progress file and flushed.
    bool markDone(int row) const;
    // A row's run has finished one of its segments (0-based); appended and flushed.
    bool markSegmentDone(int row, int segment) const;
    // Where a row's run keeps its segments: beside the journal, gone with it.
    QString segmentFolder(int row) const;
    // Removes a row's segments once the row has ended.
    void removeSegments(int row) const;
    // Empty when there is no journal or it cannot be read; error then tells why (empty
    // for a missing file).
    std::optional<JobJournalState> read(QString *error = nullptr) const;
    // Removes the journal and the incomplete output of the row in work it names.
    void discard() const;
    // Removes the journal of a job that has ended.
    void remove() const;

private:
    bool lock();
    bool append(const QJsonObject &change, bool flush) const;

    QString m_path;
    int m_lock = -1;
};

// The start-up question for the interrupted job of a journal, named by its scenario and
// folder. Yes gives its state, with the incomplete output removed; No or a damaged journal
// discards it and gives nothing.
std::optional<JobJournalState> AskToResumeJob(const JobJournal &journal);

// Removes what the rows in work had written when the job stopped (their runs' temporary
// files): those rows start again.
void RemoveIncompleteOutput(const JobJournalState &state);

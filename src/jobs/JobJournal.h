#pragma once
#include "items/ItemRow.h"
#include "jobs/EngineJob.h"
#include <QMap>
#include <QString>
#include <QVector>
#include <optional>

// Where a batch job stands, as kept for its resumption after a crash: enough to convert
// the rows it has not finished with the same scenario into the same folder.
struct JobJournalState {
    QString ScenarioName;
    QString DestinationFolder; // ends in "/"
    OverwriteRule Overwrite = OverwriteRule::Ask;
    QVector<ItemRow> Rows;
    QVector<bool> Done;  // one a row: the row has ended (converted, skipped or failed)
    // The 1-based rows whose runs have started, one or several side by side, each with
    // the file it writes, incomplete until the row is done.
    QMap<int, QString> InWork;

    int doneCount() const;
    // 1-based; rowCount() + 1 when every row is done.
    int firstRowNotDone() const;
};

// A small file in the application home that a running batch job keeps up to date. Every
// write replaces the whole file at once, so a crash or kill at any moment leaves either
// the previous state or the new one, never a mix.
class JobJournal {
public:
    explicit JobJournal(const QString &path = defaultPath());
    static QString defaultPath();

    const QString &path() const { return m_path; }
    bool exists() const;
    // False when the file could not be written; the job goes on without it.
    bool write(const JobJournalState &state) const;
    // Empty when there is no journal or it cannot be read; error then tells why (empty
    // for a missing file).
    std::optional<JobJournalState> read(QString *error = nullptr) const;
    // Removes the journal and the incomplete output of the row in work it names.
    void discard() const;

private:
    QString m_path;
};

// The start-up question: "Resume the interrupted job (k of n done)?" when a journal is
// left. Yes gives its state, with the incomplete output removed; No or a damaged journal
// discards it and gives nothing.
std::optional<JobJournalState> AskToResumeJob(const JobJournal &journal);

// Removes what the rows in work had written when the job stopped (their runs' temporary
// files): those rows start again.
void RemoveIncompleteOutput(const JobJournalState &state);

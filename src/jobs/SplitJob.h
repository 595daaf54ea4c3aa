#pragma once
#include "items/ItemRow.h"
#include "jobs/EngineJob.h"
#include "jobs/JobJournal.h"
#include "jobs/SplitPlan.h"
#include "scenarios/Scenario.h"

struct SplitSetup {
    QString DestinationFolder; // must exist
    QString ScenarioName;      // for the journal: a resumed split converts its pieces with it
    Scenario Settings;
    SplitMode Mode = SplitMode::Parts;
    QString BoxText;           // the parts or the seconds, as typed
    OverwriteRule Overwrite = OverwriteRule::Ask;
    EndEventChoices EndEvents;
};

// Cuts one item into pieces named 1.AVI, 2.AVI... after the scenario's format, each
// converted with the scenario from the one opened source.
class SplitJob : public EngineJob {
    Q_OBJECT
public:
    using EngineJob::EngineJob;

    // row: the item's 1-based row, for "[123]" in its tag texts.
    void start(const SplitSetup &setup, const ItemRow &item, int row);
    // Keeps the journal up to date while the job runs, one row a piece (the item with the
    // piece's range), so that an interrupted split is resumed as a convert job of its
    // pieces not done; removes it when the job ends. Not owned; must outlive the job.
    void setJournal(const JobJournal *journal) { m_journal = journal; }

    const SplitPlan &plan() const { return m_plan; }
    int pieceNumber() const { return PieceNumber; }
    int madeCount() const { return m_made; }

    static QString PieceName(int pieceNumber, const QString &convertTo);

private:
    void ConvertTracks();
    bool ConvertNextPiece();
    void onDone(EngineRun &run) override;
    void onProgress(EngineRun &run, int percent, int position, double framesPerSecond) override;

    SplitSetup m_setup;
    ItemRow m_item;
    SplitPlan m_plan;
    QVector<PlannedOutput> m_pieces; // one a piece, planned when the job starts
    const JobJournal *m_journal = nullptr;
    JobJournalState m_journalState;
    void writeJournal();
    void endPiece();
    int CurrentRow = 1;
    int PieceNumber = 1;
    int m_made = 0;
};

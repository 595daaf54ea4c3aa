#include "jobs/SplitJob.h"
#include "jobs/JobNaming.h"
#include "jobs/ScenarioToEngine.h"
#include "platform/engine/VideoEngine.h"
#include "settings/AppPaths.h"
#include "support/FileHelpers.h"
#include "support/TextHelpers.h"
#include <QFileInfo>

QString SplitJob::PieceName(int pieceNumber, const QString &convertTo)
{
    return QString::number(pieceNumber) + QLatin1Char('.') + ConvertExtension(convertTo);
}

void SplitJob::start(const SplitSetup &setup, const ItemRow &item, int row)
{
    if (m_running)
        return;
    m_setup = setup;
    m_setup.DestinationFolder = WithSlash(m_setup.DestinationFolder);
    m_endEvents = m_setup.EndEvents;
    m_overwrite = m_setup.Overwrite;
    m_item = item;
    CurrentRow = row;
    m_made = 0;
    beginJob();

    if (!openRunSource(item.Source)) {
        stopJob();
        return;
    }
    PieceNumber = 1;
    m_plan = PlanSplit(m_engine.sourceInfo().facts.durationSeconds, m_setup.Mode, m_setup.BoxText);
    if (m_plan.Refused) {
        showMessage(QStringLiteral("Source file length is to small.") + QString(7, QLatin1Char(' ')));
        JobFailed = true;
        stopJob();
        return;
    }
    // Every piece's name is claimed before the first is written: none may be the source
    // the pieces are cut from, and pieces that meet earlier ones take free names.
    RunPlanner planner({item.Source}, m_journal ? m_journal->othersOutputs() : QStringList());
    m_pieces.clear();
    m_journalState = JobJournalState();
    m_journalState.ScenarioName = m_setup.ScenarioName;
    m_journalState.DestinationFolder = m_setup.DestinationFolder;
    m_journalState.Overwrite = m_setup.Overwrite;
    for (int piece = 1; piece <= m_plan.PieceCount; ++piece) {
        m_pieces << planner.claim(m_setup.DestinationFolder + PieceName(piece, m_setup.Settings.ConvertTo));
        ItemRow row = item;
        row.RangeAll = QStringLiteral("0");
        row.RangeStart = QString::number(m_plan.start(piece), 'f', 3);
        row.RangeLen = QString::number(m_plan.length(piece), 'f', 3);
        row.RangeMB.clear();
        m_journalState.Rows << row;
        m_journalState.Done << false;
        m_journalState.Destinations << m_pieces.last().destination;
    }
    writeJournal();
    sweepInterrupted(m_setup.DestinationFolder);
    emit jobBar(0, m_plan.PieceCount * 100, QStringLiteral("0 %"));
    emit totalCaption(QStringLiteral("Total (%1)").arg(m_plan.PieceCount));
    emit currentBar(0, QStringLiteral("0 %"));
    ConvertTracks();
}

void SplitJob::ConvertTracks()
{
    // Pieces that end without a run (kept or cancelled at the overwrite question) are
    // handled here in turn; a started run continues from the engine's events.
    while (m_running) {
        if (PieceNumber > m_plan.PieceCount || AbortRequested) {
            // Finished or aborted, the job is not one to resume.
            if (m_journal)
                m_journal->remove();
            endJob(m_setup.DestinationFolder);
            return;
        }
        if (ConvertNextPiece())
            return;
    }
}

bool SplitJob::ConvertNextPiece()
{
    emit totalCaption(QStringLiteral("Total (%1/%2)").arg(PieceNumber).arg(m_plan.PieceCount));
    const PlannedOutput &planned = m_pieces[PieceNumber - 1];
    const QString destination = planned.destination;
    if (planned.isSource) {
        refuseSourceDestination(destination);
        endPiece();
        return false;
    }
    if (meetsExistingFile(planned)) {
        const PromptAnswer answer = askOverwrite(destination);
        if (answer != PromptAnswer::Yes) {
            if (answer == PromptAnswer::Cancel)
                AbortRequested = true;
            finishRun(m_run, false);
            endPiece();
            return false;
        }
    }
    RunTarget target;
    target.source = m_item.Source;
    target.range.start = m_plan.start(PieceNumber);
    target.range.length = m_plan.length(PieceNumber);
    target.item = m_item;
    target.row = CurrentRow;
    setRunOutput(target, planned);
    emit currentBar(0, QStringLiteral("0 %"));
    emit logLine(QStringLiteral(" - Opening ") + FileNameOfPath(m_item.Source));
    emit currentCaption(QStringLiteral("Splitting - ") + shownName(m_item.Source));

    m_journalState.InWork.insert(PieceNumber, destination);
    writeJournal();
    RunSettings settings = runSettingsFor(m_setup.Settings, target, m_engine);
    // The pieces meet where they are cut: a copied video is cut on the asked picture, not
    // on the keyframe before it, so that no picture is in two pieces or in none.
    settings.run.ExactCut = true;
    startRun(m_run, settings, QStringLiteral(" - Start convert..."));
    return true;
}

void SplitJob::onDone(EngineRun &)
{
    // A piece that wrote nothing is a failure to report, not a success to count.
    if (!finishRun(m_run, true) && !AbortRequested)
        ++m_made;
    // An aborted piece is not done: had the job been killed, it would be done again.
    if (AbortRequested) {
        ++PieceNumber;
    } else {
        endPiece();
    }
    ConvertTracks();
}

void SplitJob::endPiece()
{
    m_journalState.Done[PieceNumber - 1] = true;
    m_journalState.InWork.remove(PieceNumber);
    writeJournal();
    ++PieceNumber;
}

void SplitJob::writeJournal()
{
    if (m_journal && !m_journal->write(m_journalState))
        qWarning().noquote() << "cannot write the job journal" << m_journal->path();
}

void SplitJob::onProgress(EngineRun &run, int percent, int position, double framesPerSecond)
{
    const int count = m_plan.PieceCount;
    const int jobValue = (PieceNumber - 1) * 100 + percent;
    showProgress(run, percent, position, framesPerSecond, jobValue, count * 100,
                 QString::number(RoundToWhole(double(jobValue) / count)) + QStringLiteral(" %"), true);
}

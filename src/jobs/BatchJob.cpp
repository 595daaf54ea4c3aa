#include "jobs/BatchJob.h"
#include "settings/AppPaths.h"
#include "jobs/JobNaming.h"
#include "jobs/JobRows.h"
#include "jobs/ScenarioToEngine.h"
#include "platform/engine/ConvertPlan.h"
#include "platform/engine/OutputFile.h"
#include "platform/engine/VideoEngine.h"
#include "support/FileHelpers.h"
#include "support/Prompt.h"
#include "support/TextHelpers.h"
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QLocale>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcJobs, "tarvelo.jobs")

namespace {
// True when both paths name one existing file, through links and "..".
bool isSameFile(const QString &a, const QString &b)
{
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

QString overwriteRuleName(OverwriteRule rule)
{
    switch (rule) {
    case OverwriteRule::Ask: return QStringLiteral("ask");
    case OverwriteRule::Overwrite: return QStringLiteral("overwrite");
    case OverwriteRule::Skip: return QStringLiteral("skip");
    }
    return QString();
}
}

QString BatchJobSetup::describe() const
{
    const Scenario &s = Settings;
    const auto yes = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    QStringList parts{
        QStringLiteral("destination=\"%1\"").arg(DestinationFolder),
        QStringLiteral("scenario=\"%1\"").arg(ScenarioName),
        QStringLiteral("existing=%1").arg(overwriteRuleName(Overwrite)),
        QStringLiteral("events: sound=%1 (\"%2\") folder=%3 turnoff=%4 notice=%5 (\"%6\")")
            .arg(yes(EndEvents.PlaySound), EndEvents.PlayAtEndFile, yes(EndEvents.OpenDestinationFolder),
                 yes(EndEvents.TurnOffComputer), yes(EndEvents.NoticeApp), EndEvents.AppNotice),
    };
    const std::pair<const char *, const QString *> fields[] = {
        {"Prefix", &s.Prefix}, {"ConvertTo", &s.ConvertTo}, {"VideoCodec", &s.VideoCodec},
        {"VideoResolution", &s.VideoResolution}, {"ManualRes", &s.ManualRes}, {"ManualResX", &s.ManualResX},
        {"ManualResY", &s.ManualResY}, {"VideoRate", &s.VideoRate}, {"VideoAspect", &s.VideoAspect},
        {"VideoFPS", &s.VideoFPS}, {"VideoBitrate", &s.VideoBitrate}, {"VideoMinRate", &s.VideoMinRate},
        {"VideoMaxRate", &s.VideoMaxRate}, {"VideoBufferSize", &s.VideoBufferSize}, {"VideoQMin", &s.VideoQMin},
        {"VideoQMax", &s.VideoQMax}, {"VideoFPSx", &s.VideoFPSx}, {"AudioCodec", &s.AudioCodec},
        {"AudioRate", &s.AudioRate}, {"AudioBitrate", &s.AudioBitrate}, {"AudioSample", &s.AudioSample},
        {"txtAudioSample", &s.txtAudioSample}, {"AudioChannels", &s.AudioChannels},
        {"AudioProfile", &s.AudioProfile}};
    for (const auto &[name, value] : fields)
        parts << QStringLiteral("%1=\"%2\"").arg(QLatin1String(name), *value);
    return QStringLiteral("convert job: ") + parts.join(QLatin1Char(' '));
}

BatchJob::BatchJob(VideoEngine &engine, JobRows &rows, EndEventActions *actions, QObject *parent)
    : EngineJob(engine, actions, parent), m_rows(rows)
{
    m_clock = [steady = std::make_shared<QElapsedTimer>()] {
        if (!steady->isValid())
            steady->start();
        return steady->elapsed();
    };
}

int BatchJob::rowCount() const
{
    return m_rows.count();
}

bool BatchJob::CheckDestinationFolder(QString &folder)
{
    folder = WithSlash(folder);
    if (QFileInfo(folder).isDir())
        return true;
    if (askQuestion(QStringLiteral("The folder ") + folder + QStringLiteral(" not exist.\r\nWould you like to create it?"),
                    PromptButtons::YesNo) != PromptAnswer::Yes)
        return false;
    if (MakeFolderPath(folder) != 0) {
        showMessage(QStringLiteral("The path: ") + folder + QStringLiteral(" cannot be created."));
        return false;
    }
    return true;
}

void BatchJob::start(const BatchJobSetup &setup, const QVector<bool> &done)
{
    if (m_running)
        return;
    m_setup = setup;
    m_setup.DestinationFolder = WithSlash(m_setup.DestinationFolder);
    m_endEvents = m_setup.EndEvents;
    m_overwrite = m_setup.Overwrite;
    qCInfo(lcJobs).noquote() << m_setup.describe() << QStringLiteral("items=%1").arg(rowCount());

    m_journalState = {m_setup.ScenarioName, m_setup.DestinationFolder, m_setup.Overwrite, {}, {}, 0, {}};
    for (int i = 0; i < rowCount(); ++i) {
        m_journalState.Rows.append(m_rows.row(i));
        m_journalState.Done.append(done.value(i, false));
    }
    writeJournal();
    CurrentRow = m_journalState.firstRowNotDone();
    m_converted = m_skipped = m_failed = 0;
    m_names.clear();
    // Runs of earlier jobs that were killed or cut off left their temporary files here.
    for (const QString &name : OutputFile::removeStale(m_setup.DestinationFolder))
        emit logLine(QStringLiteral(" - Removed the temporary file of an interrupted run: ") + name);
    m_jobStarted = m_clock();
    m_jobSecondsDone = 0;
    emit jobTimeLeft(QString());
    const int shownRow = CurrentRow > rowCount() && rowCount() > 0 ? rowCount() : CurrentRow;
    emit totalCaption(QStringLiteral("Total (%1/%2)").arg(shownRow).arg(rowCount()));
    beginJob();
    ApplyScenarioToEngine(m_setup.Settings, m_engine);
    emit currentBar(0, QStringLiteral("0 %"));
    // A resumed job's bar starts where its done rows leave it.
    const int doneValue = (shownRow - 1) * 100;
    emit jobBar(doneValue, rowCount() * 100,
                QString::number(rowCount() > 0 ? RoundToWhole(double(doneValue) / rowCount()) : 0) + QStringLiteral(" %"));
    ConvertNextItem();
}

void BatchJob::ConvertNextItem()
{
    // Items that end without a run (skipped, cancelled, not opened) are handled here in
    // turn; a started run continues from the engine's events.
    while (m_running) {
        while (CurrentRow <= rowCount() && m_journalState.Done.value(CurrentRow - 1))
            ++CurrentRow;
        if (CurrentRow > rowCount() || AbortRequested) {
            // Finished or aborted, the job is not one to resume.
            if (m_journal)
                QFile::remove(m_journal->path());
            emit jobTimeLeft(QString());
            endJob(m_setup.DestinationFolder);
            return;
        }
        if (startItem())
            return;
    }
}

bool BatchJob::startItem()
{
    const int n = rowCount();
    const int index = CurrentRow - 1;
    const ItemRow item = m_rows.row(index);
    // An error belongs to the run that reported it: an item that ends without a run must
    // not inherit the previous item's.
    m_runHadError = false;
    m_runErrorCode = 0;

    emit totalCaption(QStringLiteral("Total (%1/%2)").arg(CurrentRow).arg(n));
    emit currentCaption(QStringLiteral("Preparing..."));
    m_rows.DrowProgress(index, QStringLiteral("Preparing..."));
    emit currentBar(0, QStringLiteral("0 %"));

    const NamingValues naming{CurrentRow, item.ItemName, m_setup.Settings.ConvertTo};
    const QString wanted = m_setup.DestinationFolder + ExpandNameTemplate(m_setup.Settings.Prefix, naming);
    // An earlier item's output is never written over, whatever the rule for existing files.
    const QString destination = m_names.claim(wanted);
    m_destination = destination;
    if (destination != wanted)
        emit logLine(QStringLiteral(" - ") + FileNameOfPath(wanted) + QStringLiteral(" is an earlier item's output; writing ") +
                     FileNameOfPath(destination));
    const QString nameError = OutputFile::nameError(destination);
    if (!nameError.isEmpty()) {
        const QString message = QStringLiteral("Name too long.");
        emit currentCaption(nameError);
        failWithoutRun(message, nameError);
        return false;
    }
    // Whatever the overwrite answer or rule, a conversion never replaces its own source.
    if (isSameFile(destination, item.Source)) {
        const QString message = QStringLiteral("Destination is the source file.");
        emit currentCaption(message);
        failWithoutRun(message, QStringLiteral("Destination is the source file, not converted: ") + destination);
        return false;
    }
    if (QFileInfo::exists(destination)) {
        const PromptAnswer answer = askOverwrite(destination);
        if (answer != PromptAnswer::Yes) {
            if (answer == PromptAnswer::Cancel)
                AbortRequested = true;
            finishItem(false);
            return false;
        }
    }

    m_engine.run.DestinationFile = destination;
    emit currentBar(0, QStringLiteral("0 %"));
    emit logLine(QStringLiteral(" - Opening ") + FileNameOfPath(item.Source));
    if (m_engine.OpenSource(item.Source) != 0) {
        // The item is marked and counted as failed, and the job goes on with the next one.
        const QString message = QStringLiteral("Error opening the source file.");
        showMessage(message);
        failWithoutRun(message, message);
        return false;
    }

    SourceSeconds = m_engine.info.InfoDurationSeconds;
    m_engine.run.SourceFile = item.Source;
    emit currentCaption(QStringLiteral("Converting - ") + shownName(item.Source));

    applyItemRange(item);
    // The time left counts within the range: the engine reports positions in the source,
    // so a run that starts late would otherwise seem nearly done or barely begun.
    RangeStartSeconds = qMax(0, m_engine.run.RangeStart);
    RunSeconds = qMax(0, SourceSeconds - RangeStartSeconds);
    if (m_engine.run.RangeLength > 0 && (RunSeconds == 0 || m_engine.run.RangeLength < RunSeconds))
        RunSeconds = m_engine.run.RangeLength;
    applyItemTags(item, CurrentRow, m_setup.Settings.ConvertTo);
    m_journalState.InWork = CurrentRow;
    m_journalState.InWorkFile = destination;
    writeJournal();
    startRun(QStringLiteral(" - Start convert..."));
    return true;
}

void BatchJob::failWithoutRun(const QString &rowText, const QString &logText)
{
    emit logLine(logText);
    m_rows.DrowProgress(CurrentRow - 1, rowText);
    JobFailed = true;
    endItem(ItemEnding::Failed, rowText);
    ++CurrentRow;
}

void BatchJob::endItem(ItemEnding ending, const QString &failure)
{
    switch (ending) {
    case ItemEnding::Converted: ++m_converted; break;
    case ItemEnding::Skipped: ++m_skipped; break;
    case ItemEnding::Failed: ++m_failed; break;
    case ItemEnding::Aborted: break;
    }
    m_journalState.Done[CurrentRow - 1] = true;
    m_journalState.InWork = 0;
    m_journalState.InWorkFile.clear();
    writeJournal();
    emit itemEnded(CurrentRow, m_destination, ending, failure);
}

double BatchJob::rowSeconds(int index) const
{
    const ItemRow item = m_rows.row(index);
    if (item.RangeAll == QLatin1String("0") && !item.RangeLen.isEmpty())
        return qMax(0.0, item.RangeLen.trimmed().toDouble());
    return TimeToSeconds(item.Time);
}

// The speed of the job so far, in wall time (opening and finishing included) per source
// second converted, the run in work too, so long items weigh as much as they last;
// applied to the source seconds the job still has to convert.
void BatchJob::onTick()
{
    const double elapsed = double(m_clock() - m_jobStarted) / 1000;
    const double done = m_jobSecondsDone + DoneSeconds;
    if (elapsed <= 0 || done <= 0)
        return;
    double left = qMax(0, RunSeconds - DoneSeconds);
    for (int row = CurrentRow + 1; row <= rowCount(); ++row)
        if (!m_journalState.Done.value(row - 1))
            left += rowSeconds(row - 1);
    const int seconds = RoundToWhole(left * elapsed / done);
    const QDateTime ends = QDateTime::currentDateTime().addSecs(seconds);
    emit jobTimeLeft(QStringLiteral("Job: ") + SecondsToTimeText(seconds) + QStringLiteral(", ends ") +
                     QLocale::system().toString(ends.time(), QLocale::ShortFormat));
}

void BatchJob::writeJournal()
{
    if (m_journal && !m_journal->write(m_journalState))
        qCWarning(lcJobs).noquote() << "cannot write the job journal" << m_journal->path();
}

void BatchJob::finishItem(bool checkOutput)
{
    if (checkOutput)
        m_jobSecondsDone += RunSeconds;
    // A row that reported an engine error keeps that error rather than reading "Done.".
    if (!m_runHadError)
        m_rows.DrowProgress(CurrentRow - 1, AbortRequested ? QStringLiteral("Aborted.") : QStringLiteral("Done."));
    const bool failed = finishRun(checkOutput);
    const ItemEnding ending = failed           ? ItemEnding::Failed
                              : AbortRequested ? ItemEnding::Aborted
                              : checkOutput    ? ItemEnding::Converted
                                               : ItemEnding::Skipped;
    QString failure = failed ? m_runError : QString();
    // A run that wrote its file but fell short of what was asked says so; the item counts
    // as converted.
    if (ending == ItemEnding::Converted && !m_runWarning.isEmpty()) {
        m_rows.DrowProgress(CurrentRow - 1, QStringLiteral("Done, ") + m_runWarning + QLatin1Char('.'));
        emit logLine(QStringLiteral(" - Warning: ") + m_runWarning);
        m_warnings << QStringLiteral("%1: %2").arg(FileNameOfPath(m_destination), m_runWarning);
        failure = m_runWarning;
    }
    endItem(ending, failure);
    ++CurrentRow;
}

void BatchJob::onProgress(int percent, int position, double framesPerSecond)
{
    const int n = rowCount();
    m_rows.DrowProgress(CurrentRow - 1, percent);
    const int jobValue = (CurrentRow - 1) * 100 + percent;
    showProgress(percent, position, framesPerSecond, jobValue, n * 100,
                 QString::number(RoundToWhole(double(jobValue) / n)) + QStringLiteral(" %"));
}

void BatchJob::onDone()
{
    finishItem(true);
    ConvertNextItem();
}

void BatchJob::onRunError(const QString &rowText)
{
    m_rows.DrowProgress(CurrentRow - 1, rowText);
}

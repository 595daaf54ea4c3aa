#include "jobs/BatchJob.h"
#include "settings/AppPaths.h"
#include "jobs/JobNaming.h"
#include "jobs/JobRows.h"
#include "jobs/ScenarioToEngine.h"
#include "platform/engine/ConvertPlan.h"
#include "platform/engine/EnginePresets.h"
#include "support/OutputFile.h"
#include "platform/engine/VideoEngine.h"
#include "scenarios/ScenarioFiles.h"
#include "support/FileHelpers.h"
#include "support/Prompt.h"
#include "support/TextHelpers.h"
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QLocale>
#include <QLoggingCategory>
#include <QThread>
#include <algorithm>
#include <span>

Q_LOGGING_CATEGORY(lcJobs, "tarvelo.jobs")

namespace {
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
        {"AudioProfile", &s.AudioProfile}, {"TargetSizeMB", &s.TargetSizeMB},
        {"TargetSSIM", &s.TargetSSIM}, {"VideoQuality", &s.VideoQuality}};
    for (const auto &[name, value] : fields)
        parts << QStringLiteral("%1=\"%2\"").arg(QLatin1String(name), *value);
    // Named only when asked for, so the line of a job without them reads as it always did.
    const std::pair<const char *, const QString *> loudness[] = {
        {"LoudnessLUFS", &s.LoudnessLUFS}, {"TruePeakDBTP", &s.TruePeakDBTP}, {"LoudnessAlbum", &s.LoudnessAlbum}};
    for (const auto &[name, value] : loudness)
        if (!value->isEmpty())
            parts << QStringLiteral("%1=\"%2\"").arg(QLatin1String(name), *value);
    return QStringLiteral("convert job: ") + parts.join(QLatin1Char(' '));
}

BatchJob::BatchJob(VideoEngine &engine, JobRows &rows, EndEventActions *actions, QObject *parent)
    : EngineJob(engine, actions, parent), m_rows(rows), m_cores(QThread::idealThreadCount())
{
    m_clock = [steady = std::make_shared<QElapsedTimer>()] {
        if (!steady->isValid())
            steady->start();
        return steady->elapsed();
    };
    m_lanes.push_back(Lane{&m_run, nullptr, nullptr, 0, false, {}, {}, 0});
}

BatchJob::~BatchJob() = default;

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

int runCodecThreads(int cores, int lanes, int othersInWork, int notStarted)
{
    const int sharing = qMin(lanes, 1 + othersInWork + notStarted);
    return sharing > 1 ? qMax(1, cores / sharing) : 0;
}

int BatchJob::lanesFor(const BatchJobSetup &setup) const
{
    int wanted = setup.SideBySide;
    if (wanted <= 0) {
        // The largest picture of the rows decides, for a size taken from the source.
        int width = 0, height = 0;
        for (int i = 0; i < rowCount(); ++i) {
            const std::optional<VideoStreamFacts> video = m_rows.row(i).facts.video;
            if (video && qint64(video->width) * video->height > qint64(width) * height) {
                width = video->width;
                height = video->height;
            }
        }
        const RunSettings settings = runSettingsFor(setup.Settings, RunTarget(), m_engine);
        wanted = EnginePresets::runFillsCores(settings.choice(EngineChoice::OutputFormat),
                                              settings.choice(EngineChoice::VideoCodec),
                                              settings.choice(EngineChoice::VideoResolution), width, height)
                     ? 1
                     : 2;
    }
    return qBound(1, wanted, qMax(1, m_cores));
}

QString BatchJob::wantedDestination(int row) const
{
    const ItemRow item = m_rows.row(row - 1);
    const NamingValues naming{row, usableItemName(item.ItemName, item.Source), m_setup.Settings.ConvertTo};
    return m_setup.DestinationFolder + ExpandNameTemplate(m_setup.Settings.Prefix, naming);
}

void BatchJob::planOutputs(const QStringList &claimed)
{
    QStringList sources;
    for (int i = 0; i < rowCount(); ++i)
        sources << m_rows.row(i).Source;
    RunPlanner planner(sources, m_journal ? m_journal->othersOutputs() : QStringList());
    // Names are claimed in row order, so items side by side get the names they get one by
    // one, and a resumed job the names it had.
    const bool resumed = claimed.size() == rowCount();
    m_outputs.clear();
    m_journalState.Destinations.clear();
    for (int row = 1; row <= rowCount(); ++row) {
        m_outputs << (resumed ? planner.keep(claimed[row - 1]) : planner.claim(wantedDestination(row)));
        m_journalState.Destinations << m_outputs.last().destination;
    }
}

void BatchJob::start(const BatchJobSetup &setup, const QVector<bool> &done, const QStringList &claimed)
{
    if (m_running)
        return;
    m_setup = setup;
    m_setup.DestinationFolder = WithSlash(m_setup.DestinationFolder);
    m_endEvents = m_setup.EndEvents;
    m_overwrite = m_setup.Overwrite;
    qCInfo(lcJobs).noquote() << m_setup.describe() << QStringLiteral("items=%1").arg(rowCount());

    m_journalState = JobJournalState();
    m_journalState.ScenarioName = m_setup.ScenarioName;
    m_journalState.DestinationFolder = m_setup.DestinationFolder;
    m_journalState.Overwrite = m_setup.Overwrite;
    for (int i = 0; i < rowCount(); ++i) {
        m_journalState.Rows.append(m_rows.row(i));
        m_journalState.Done.append(done.value(i, false));
    }
    // A resumed job's journal knows the segments its long rows had finished.
    if (const std::optional<JobJournalState> before = m_journal ? m_journal->read() : std::nullopt)
        for (auto row = before->SegmentsDone.cbegin(); row != before->SegmentsDone.cend(); ++row)
            if (!m_journalState.Done.value(row.key() - 1, true))
                m_journalState.SegmentsDone.insert(row.key(), row.value());
    planOutputs(claimed);
    writeJournal();
    m_nextRow = m_shownRow = m_journalState.firstRowNotDone();
    m_reports.clear();
    m_converted = m_skipped = m_failed = 0;
    m_paused = m_stopAfterItem = false;
    // Runs of earlier jobs that were killed or cut off left their temporary files here.
    sweepInterrupted(m_setup.DestinationFolder);
    m_jobStarted = m_clock();
    m_jobSecondsDone = 0;
    emit jobTimeLeft(QString());
    const int shownRow = m_shownRow > rowCount() && rowCount() > 0 ? rowCount() : m_shownRow;
    emit totalCaption(QStringLiteral("Total (%1/%2)").arg(shownRow).arg(rowCount()));
    beginJob();
    m_laneCount = lanesFor(m_setup);
    while (int(m_lanes.size()) < m_laneCount) {
        std::unique_ptr<VideoEngine> engine = m_engine.makeAnother();
        if (!engine)
            break;
        Lane lane{nullptr, std::move(engine), nullptr, 0, false, {}, {}, 0};
        lane.ownRun = std::make_unique<EngineRun>(*lane.ownEngine);
        lane.run = lane.ownRun.get();
        follow(*lane.run);
        m_lanes.push_back(std::move(lane));
    }
    m_laneCount = qMin(m_laneCount, int(m_lanes.size()));
    qCInfo(lcJobs).noquote() << QStringLiteral("items side by side: %1").arg(m_laneCount);
    emit currentBar(0, QStringLiteral("0 %"));
    // A resumed job's bar starts where its done rows leave it.
    const int doneValue = (shownRow - 1) * 100;
    emit jobBar(doneValue, rowCount() * 100,
                QString::number(rowCount() > 0 ? RoundToWhole(double(doneValue) / rowCount()) : 0) + QStringLiteral(" %"));
    m_album.reset();
    m_measures.clear();
    const std::optional<ScenarioLoudness> loudness = ScenarioLoudnessOf(m_setup.Settings);
    m_albumPending = loudness && loudness->album && rowCount() > 0;
    if (m_albumPending)
        measureAlbum();
    else
        pump();
}

void BatchJob::measureAlbum()
{
    // Every row counts, the done ones of a resumed job too, so the gain stays the one the
    // job began with.
    QList<std::pair<int, RunSettings>> runs;
    for (int row = 1; row <= rowCount(); ++row) {
        const ItemRow item = m_rows.row(row - 1);
        RunTarget target;
        target.source = item.Source;
        target.item = item;
        target.row = row;
        target.range = itemRunRange(item);
        setRunOutput(target, m_outputs[row - 1]);
        runs.append({row, runSettingsFor(m_setup.Settings, target, m_engine)});
    }
    emit logLine(QStringLiteral(" - Measuring the loudness of %1 items for one gain...").arg(rowCount()));
    emit currentCaption(QStringLiteral("Measuring loudness..."));
    m_stopMeasuring = false;
    Worker *worker = &m_measuring;
    const VideoEngine *engine = &m_engine;
    m_measuring.start(
        [this, worker, engine, runs](std::stop_token) {
            QMap<int, LoudnessMeasure> measures;
            QStringList failures;
            for (const auto &[row, settings] : runs) {
                if (m_stopMeasuring)
                    return;
                QString error;
                if (const std::optional<LoudnessMeasure> measure = engine->measureLoudness(settings, &m_stopMeasuring, &error))
                    measures.insert(row, *measure);
                else if (!error.isEmpty())
                    failures << FileNameOfPath(settings.run.SourceFile) + QStringLiteral(": ") + error;
            }
            worker->post([this, measures, failures] { albumMeasured(measures, failures); });
        },
        [this](const QString &what) { albumMeasured({}, {what}); });
}

void BatchJob::albumMeasured(const QMap<int, LoudnessMeasure> &measures, const QStringList &failures)
{
    if (!m_albumPending)
        return;
    m_albumPending = false;
    for (const QString &failure : failures)
        emit logLine(QStringLiteral(" - Cannot measure the loudness of ") + failure);
    const std::optional<ScenarioLoudness> loudness = ScenarioLoudnessOf(m_setup.Settings);
    m_measures = measures;
    m_album = albumLoudness(loudness->target, {measures.cbegin(), measures.cend()});
    emit logLine(QStringLiteral(" - One gain for all items: %1 dB (album %2 LUFS, highest true peak %3 dBTP)")
                     .arg(m_album->gain, 0, 'f', 2).arg(m_album->loudness, 0, 'f', 1).arg(m_album->truePeak, 0, 'f', 1));
    pump();
}

void BatchJob::pump()
{
    if (m_pumping) {
        m_pumpAgain = true;
        return;
    }
    // Album mode: no item starts before every row was measured; an abort or a stop ends the
    // job meanwhile, and the measuring with it.
    if (m_albumPending) {
        if (!AbortRequested && !m_stopAfterItem)
            return;
        m_albumPending = false;
        m_stopMeasuring = true;
    }
    m_pumping = true;
    do {
        m_pumpAgain = false;
        release(AbortRequested);
        if (!m_running)
            break;
        if (startNext()) {
            m_pumpAgain = true;
            continue;
        }
        const auto inUse = std::span(m_lanes).first(m_laneCount);
        if (std::none_of(inUse.begin(), inUse.end(), [](const Lane &lane) { return lane.row != 0; }) &&
            m_reports.isEmpty()) {
            m_pumping = false;
            // A paused job between items waits for its resume.
            if (m_paused && !AbortRequested && rowsLeft() > 0)
                return;
            StoppedEarly = m_stopAfterItem && !AbortRequested && rowsLeft() > 0;
            if (StoppedEarly)
                emit logLine(QStringLiteral(" - Stopped after the item; %1 left for a resume.").arg(rowsLeft()));
            // Finished or aborted, the job is not one to resume; one stopped between items is.
            else if (m_journal)
                m_journal->remove();
            emit jobTimeLeft(QString());
            endJob(m_setup.DestinationFolder);
            return;
        }
        // A run that ended stopped the tick; the runs beside it still count their time.
        if (!Timer1.isActive() && std::any_of(inUse.begin(), inUse.end(), [](const Lane &lane) {
                return lane.run->active && !lane.run->hadError;
            }))
            Timer1.start();
    } while (m_pumpAgain);
    m_pumping = false;
}

void BatchJob::release(bool all)
{
    for (;;) {
        // Rows done before the job started are passed over.
        while (m_shownRow < m_nextRow && !m_reports.contains(m_shownRow))
            ++m_shownRow;
        auto report = m_reports.find(m_shownRow);
        // After an abort no item waits for an earlier one: nothing more starts.
        if (all) {
            report = m_reports.begin();
            while (report != m_reports.end() && report->pending.isEmpty() && !report->ended)
                ++report;
        }
        if (report == m_reports.end())
            return;
        if (!report->pending.isEmpty()) {
            // It may show a box, whose own events come back to pump() and are queued.
            const std::function<void()> next = report->pending.takeFirst();
            next();
            continue;
        }
        if (!report->ended)
            return;
        m_reports.erase(report);
    }
}

bool BatchJob::startNext()
{
    // An item whose destination exists asks once it is the earliest in work and all that
    // came before it has been shown.
    for (int i = 0; i < m_laneCount; ++i) {
        Lane &lane = m_lanes[i];
        const auto report = m_reports.constFind(lane.row);
        if (lane.waiting && lane.row == m_shownRow && report != m_reports.cend() && report->pending.isEmpty()) {
            launchItem(lane);
            return true;
        }
    }
    if (AbortRequested || m_paused || m_stopAfterItem)
        return false;
    while (m_nextRow <= rowCount() && m_journalState.Done.value(m_nextRow - 1))
        ++m_nextRow;
    if (m_nextRow > rowCount())
        return false;
    for (int i = 0; i < m_laneCount; ++i) {
        if (m_lanes[i].row == 0) {
            prepareItem(m_lanes[i], m_nextRow++);
            return true;
        }
    }
    return false;
}

void BatchJob::prepareItem(Lane &lane, int row)
{
    const int n = rowCount();
    const ItemRow item = m_rows.row(row - 1);
    lane.row = row;
    lane.percent = 0;
    lane.shownBefore = item.Progress;
    m_reports[row];
    // An error belongs to the run that reported it: an item that ends without a run must
    // not inherit the previous item's.
    EngineRun &run = *lane.run;
    run.hadError = false;
    run.errorCode = 0;
    run.error.clear();
    run.warning.clear();

    m_rows.setRowProgress(row - 1, QStringLiteral("Preparing..."));
    say(row, [this, row, n] {
        emit totalCaption(QStringLiteral("Total (%1/%2)").arg(row).arg(n));
        emit currentCaption(QStringLiteral("Preparing..."));
        emit currentBar(0, QStringLiteral("0 %"));
    });

    const QString wanted = wantedDestination(row);
    const PlannedOutput &planned = m_outputs[row - 1];
    const QString destination = planned.destination;
    lane.destination = destination;
    if (destination != wanted)
        say(row, [this, wanted, destination] {
            emit logLine(QStringLiteral(" - ") + FileNameOfPath(wanted) + QStringLiteral(" is an earlier item's output; writing ") +
                         FileNameOfPath(destination));
        });
    const QString nameError = OutputFile::nameError(destination);
    if (!nameError.isEmpty()) {
        say(row, [this, nameError] { emit currentCaption(nameError); });
        failWithoutRun(lane, QStringLiteral("Name too long."), nameError);
        return;
    }
    // Whatever the overwrite answer or rule, a conversion never replaces a file the job
    // reads: its own source, or another item's.
    if (planned.isSource) {
        const QString message = QStringLiteral("Destination is the source file.");
        say(row, [this, message] { emit currentCaption(message); });
        failWithoutRun(lane, message, QStringLiteral("Destination is the source file, not converted: ") + destination);
        return;
    }
    // The question comes in its place among the items' reports.
    lane.waiting = m_overwrite == OverwriteRule::Ask && meetsExistingFile(planned);
    if (!lane.waiting)
        launchItem(lane);
}

void BatchJob::launchItem(Lane &lane)
{
    lane.waiting = false;
    const int row = lane.row;
    const ItemRow item = m_rows.row(row - 1);
    EngineRun &run = *lane.run;
    VideoEngine &engine = run.engine;
    if (meetsExistingFile(m_outputs[row - 1])) {
        const PromptAnswer answer = askOverwrite(lane.destination);
        if (answer != PromptAnswer::Yes) {
            if (answer == PromptAnswer::Cancel) {
                AbortRequested = true;
                stopRun();
            }
            finishItem(lane, false);
            return;
        }
    }

    RunTarget target;
    target.source = item.Source;
    target.item = item;
    target.row = row;
    setRunOutput(target, m_outputs[row - 1]);
    say(row, [this, item] {
        emit currentBar(0, QStringLiteral("0 %"));
        emit logLine(QStringLiteral(" - Opening ") + FileNameOfPath(item.Source));
    });
    if (engine.openSource(item.Source) != 0) {
        // The item is marked and counted as failed, and the job goes on with the next one.
        const QString message = openFailureMessage(item.Source, engine);
        say(row, [message] { showMessage(message); });
        failWithoutRun(lane, openFailureRowText(engine), openFailureLogText(item.Source, engine));
        return;
    }

    run.SourceSeconds = engine.sourceInfo().facts.wholeSeconds();
    say(row, [this, item] { emit currentCaption(QStringLiteral("Converting - ") + shownName(item.Source)); });

    target.range = itemRunRange(item);
    // The time left counts within the range: the engine reports positions in the source,
    // so a run that starts late would otherwise seem nearly done or barely begun.
    run.RangeStartSeconds = qMax(0, RoundToWhole(target.range.start));
    run.RunSeconds = qMax(0, run.SourceSeconds - run.RangeStartSeconds);
    if (target.range.length > 0 && (run.RunSeconds == 0 || target.range.length < run.RunSeconds))
        run.RunSeconds = RoundToWhole(target.range.length);
    // Decided now, from the items that will really run beside this one: a job with fewer
    // items left than lanes (one item, the end of a list) gives its runs the idle cores.
    int others = 0;
    for (int i = 0; i < m_laneCount; ++i)
        others += &m_lanes[i] != &lane && m_lanes[i].row != 0;
    int notStarted = 0;
    for (int r = m_nextRow; r <= rowCount() && notStarted < m_laneCount; ++r)
        notStarted += !m_journalState.Done.value(r - 1);
    target.codecThreads = runCodecThreads(m_cores, m_laneCount, others, notStarted);
    // Only a journaled job can go on from a segment, so only its long runs keep them.
    if (m_journal) {
        target.segmentFolder = m_journal->segmentFolder(row);
        target.segmentsDone = m_journalState.SegmentsDone.value(row);
    }
    m_journalState.InWork.insert(row, lane.destination);
    if (m_journal && !m_journal->markInWork(row, lane.destination))
        qCWarning(lcJobs).noquote() << "cannot write the job journal" << m_journal->path();
    RunSettings settings = runSettingsFor(m_setup.Settings, target, engine);
    if (m_album) {
        settings.loudness.album = m_album;
        // A row whose measuring failed measures itself, and meets the same failure there.
        if (const auto measured = m_measures.constFind(row); measured != m_measures.cend())
            settings.loudness.measured = *measured;
    }
    startRun(run, settings, QStringLiteral(" - Start convert..."));
}

void BatchJob::failWithoutRun(Lane &lane, const QString &rowText, const QString &logText)
{
    m_rows.setRowProgress(lane.row - 1, rowText);
    say(lane.row, [this, logText] {
        emit logLine(logText);
        JobFailed = true;
    });
    endItem(lane, ItemEnding::Failed, rowText);
}

void BatchJob::endItem(Lane &lane, ItemEnding ending, const QString &failure)
{
    switch (ending) {
    case ItemEnding::Converted: ++m_converted; break;
    case ItemEnding::Skipped: ++m_skipped; break;
    case ItemEnding::Failed: ++m_failed; break;
    case ItemEnding::Aborted: break;
    }
    const int row = lane.row;
    m_journalState.Done[row - 1] = true;
    m_journalState.InWork.remove(row);
    m_journalState.SegmentsDone.remove(row);
    if (m_journal && !m_journal->markDone(row))
        qCWarning(lcJobs).noquote() << "cannot write the job journal" << m_journal->path();
    if (m_journal)
        m_journal->removeSegments(row);
    const QString destination = lane.destination;
    say(row, [this, row, destination, ending, failure] { emit itemEnded(row, destination, ending, failure); });
    m_reports[row].ended = true;
    lane.row = 0;
    pump();
}

BatchJob::Lane &BatchJob::laneOf(const EngineRun &run)
{
    return *std::find_if(m_lanes.begin(), m_lanes.end(), [&run](const Lane &lane) { return lane.run == &run; });
}

void BatchJob::inOrder(const EngineRun &run, const std::function<void()> &report)
{
    say(laneOf(run).row, report);
}

void BatchJob::say(int row, const std::function<void()> &report)
{
    m_reports[row].pending.append(report);
    pump();
}

double BatchJob::rowSeconds(int index) const
{
    const ItemRow item = m_rows.row(index);
    if (item.RangeAll == QLatin1String("0") && !item.RangeLen.isEmpty())
        return qMax(0.0, item.RangeLen.trimmed().toDouble());
    return item.facts.durationSeconds;
}

void BatchJob::tick()
{
    if (m_paused)
        return;
    bool running = false;
    for (int i = 0; i < m_laneCount; ++i) {
        EngineRun &run = *m_lanes[i].run;
        if (!run.active)
            continue;
        running = true;
        ++run.ElapsedTicks;
        if (m_lanes[i].row == m_shownRow)
            emit timeLeft(timeLeftText(secondsLeft(run)));
    }
    if (running)
        showJobTimeLeft();
}

// The speed of the job so far, in wall time (opening and finishing included) per source
// second converted, the runs in work too, so long items weigh as much as they last and
// items side by side count as the speed they give together; applied to the source
// seconds the job still has to convert.
void BatchJob::showJobTimeLeft()
{
    // A pause in hand counts no more than one that has ended.
    const double elapsed = double((m_paused ? m_pausedAt : m_clock()) - m_jobStarted) / 1000;
    double done = m_jobSecondsDone, left = 0;
    for (int i = 0; i < m_laneCount; ++i) {
        const Lane &lane = m_lanes[i];
        if (lane.run->active) {
            done += lane.run->DoneSeconds;
            left += qMax(0, lane.run->RunSeconds - lane.run->DoneSeconds);
        } else if (lane.waiting) {
            left += rowSeconds(lane.row - 1);
        }
    }
    if (elapsed <= 0 || done <= 0)
        return;
    for (int row = m_nextRow; row <= rowCount(); ++row)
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

void BatchJob::finishItem(Lane &lane, bool checkOutput)
{
    EngineRun &run = *lane.run;
    const int row = lane.row;
    if (checkOutput) {
        m_jobSecondsDone += run.RunSeconds;
        // Items shorter than the tick would otherwise never show the job's estimate.
        showJobTimeLeft();
    }
    // A row that reported an engine error keeps that error rather than reading "Done.".
    if (!run.hadError)
        m_rows.setRowProgress(row - 1, AbortRequested ? QStringLiteral("Aborted.") : QStringLiteral("Done."));
    const bool failed = finishRun(run, checkOutput);
    // The output may have taken a free name: a file came to its own while it was written.
    if (checkOutput && !failed && !run.engine.writtenFile().isEmpty())
        lane.destination = run.engine.writtenFile();
    const ItemEnding ending = failed           ? ItemEnding::Failed
                              : AbortRequested ? ItemEnding::Aborted
                              : checkOutput    ? ItemEnding::Converted
                                               : ItemEnding::Skipped;
    QString failure = failed ? run.error : QString();
    // A run that wrote its file but fell short of what was asked says so; the item counts
    // as converted.
    if (ending == ItemEnding::Converted && !run.warning.isEmpty()) {
        const QString warning = run.warning;
        m_rows.setRowProgress(row - 1, QStringLiteral("Done, ") + warning + QLatin1Char('.'));
        const QString jobLine = QStringLiteral("%1: %2").arg(FileNameOfPath(lane.destination), warning);
        say(row, [this, warning, jobLine] {
            emit logLine(QStringLiteral(" - Warning: ") + warning);
            m_warnings << jobLine;
        });
        failure = warning;
    }
    endItem(lane, ending, failure);
}

void BatchJob::onProgress(EngineRun &run, int percent, int position, double framesPerSecond)
{
    Lane &lane = laneOf(run);
    lane.percent = percent;
    m_rows.setRowProgress(lane.row - 1, percent);
    // The rows before the earliest in work are done; each row in work adds its share.
    int jobValue = (m_shownRow - 1) * 100;
    for (auto report = m_reports.cbegin(); report != m_reports.cend(); ++report)
        if (report->ended)
            jobValue += 100;
    for (int i = 0; i < m_laneCount; ++i)
        if (m_lanes[i].row != 0 && !m_lanes[i].waiting)
            jobValue += m_lanes[i].percent;
    const int n = rowCount();
    showProgress(run, percent, position, framesPerSecond, jobValue, n * 100,
                 QString::number(RoundToWhole(double(jobValue) / n)) + QStringLiteral(" %"), lane.row == m_shownRow);
}

void BatchJob::onDone(EngineRun &run)
{
    finishItem(laneOf(run), true);
}

void BatchJob::onSegmentDone(EngineRun &run, int index)
{
    const int row = laneOf(run).row;
    m_journalState.SegmentsDone[row] << index;
    if (m_journal && !m_journal->markSegmentDone(row, index))
        qCWarning(lcJobs).noquote() << "cannot write the job journal" << m_journal->path();
}

void BatchJob::onRunError(EngineRun &run, const QString &rowText)
{
    m_rows.setRowProgress(laneOf(run).row - 1, rowText);
}

void BatchJob::abort()
{
    if (!m_running || AbortRequested)
        return;
    // What the items in work have reported comes before the abort, in grid order; an item
    // still waiting to ask never started and reports nothing.
    forgetWaiting();
    if (!m_pumping)
        release(true);
    // A paused run ends at once; the engines are not left paused for the next job.
    if (m_paused) {
        m_paused = false;
        for (int i = 0; i < m_laneCount; ++i)
            m_lanes[i].run->engine.resume();
        emit pausedChanged(false);
    }
    m_stopMeasuring = true;
    EngineJob::abort();
    pump();
}

void BatchJob::pause()
{
    if (!m_running || m_paused || AbortRequested)
        return;
    m_paused = true;
    m_pausedAt = m_clock();
    Timer1.stop();
    for (int i = 0; i < m_laneCount; ++i)
        m_lanes[i].run->engine.pause();
    emit logLine(QStringLiteral(" - Paused."));
    emit pausedChanged(true);
}

void BatchJob::resume()
{
    if (!m_paused)
        return;
    m_paused = false;
    // The job's speed is learnt from the time it worked.
    m_jobStarted += m_clock() - m_pausedAt;
    for (int i = 0; i < m_laneCount; ++i)
        m_lanes[i].run->engine.resume();
    if (m_running)
        emit logLine(QStringLiteral(" - Resumed."));
    emit pausedChanged(false);
    if (m_running)
        pump();
}

void BatchJob::stopAfterItem()
{
    if (!m_running || m_stopAfterItem || AbortRequested)
        return;
    m_stopAfterItem = true;
    emit logLine(QStringLiteral(" - Stopping after the item in work."));
    forgetWaiting();
    // A paused job goes on to the end of its items.
    if (m_paused)
        resume();
    else
        pump();
}

void BatchJob::forgetWaiting()
{
    for (int i = 0; i < m_laneCount; ++i) {
        Lane &lane = m_lanes[i];
        if (!lane.waiting)
            continue;
        // Its run never started: the row is left as it was, to be converted another time.
        m_rows.setRowProgress(lane.row - 1, lane.shownBefore);
        m_reports.remove(lane.row);
        lane.row = 0;
        lane.waiting = false;
    }
}

void BatchJob::stopRun()
{
    forgetWaiting();
    for (int i = 0; i < m_laneCount; ++i)
        if (m_lanes[i].run->active)
            m_lanes[i].run->engine.abort();
}

void BatchJob::releaseRuns()
{
    for (int i = 0; i < m_laneCount; ++i)
        m_lanes[i].run->engine.release();
}

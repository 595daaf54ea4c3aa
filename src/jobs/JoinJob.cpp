/*
 * Joins a job's rows into one output in one of two ways. When planLosslessJoin accepts the
 * sources, items whose streams match the first are used as they are, and the others are encoded to
 * match. A worker thread then copies all their packets into the joined file. Otherwise every item
 * is bridged through the bridging scenario into a numbered work file, FileJoiner joins these into
 * joined.mpeg, and that file is converted with the destination scenario. The phase decides how
 * engine progress and run endings are handled, and CurrentRow is the 1-based item being worked on.
 */
#include "jobs/JoinJob.h"
#include "jobs/JobNaming.h"
#include "jobs/JobRows.h"
#include "jobs/ScenarioToEngine.h"
#include "jobs/FileJoiner.h"
#include "platform/engine/OutputCheck.h"
#include "platform/engine/PacketJoin.h"
#include "support/OutputFile.h"
#include "platform/engine/VideoEngine.h"
#include "settings/AppPaths.h"
#include "support/FileHelpers.h"
#include "support/TextHelpers.h"
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>

JoinJob::JoinJob(VideoEngine &engine, JobRows &rows, EndEventActions *actions, QObject *parent)
    : EngineJob(engine, actions, parent), m_rows(rows)
{
}

JoinJob::~JoinJob() = default;

// Unlike ExpandNameTemplate, this replaces [dest_extension], [time] and [date] by plain text
// replacement. For example, "join [time].[dest_extension]" at 14:05:09 with the format entry "MP4
// - x" gives "join 14-05-09.mp4".
QString JoinJob::ExpandJoinedName(const QString &nameTemplate, const QString &convertTo, const QDateTime &now)
{
    QString name = nameTemplate;
    name.replace(QLatin1String("[dest_extension]"), ConvertExtension(convertTo).toLower());
    name.replace(QLatin1String("[time]"), now.toString(QStringLiteral("HH-mm-ss")));
    // The system's short date can hold "/", which is turned into "-" before the general "/" rule
    // below.
    name.replace(QLatin1String("[date]"),
                 QLocale::system().toString(now.date(), QLocale::ShortFormat).replace(QLatin1Char('/'), QLatin1Char('-')));
    // The name stays inside the destination folder, whatever the template holds.
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return name.toLower();
}

QString JoinJob::bridgedFile(int row) const
{
    // Named by row in the job's own folder: items of one name never meet, and no file of
    // the user's is there to meet. An item encoded to match the first takes the joined
    // file's format.
    const QString extension = m_lossless ? ConvertExtension(m_setup.Destination.ConvertTo).toLower() : QStringLiteral("mpeg");
    return m_work.path() + QString::number(row) + QLatin1Char('.') + extension;
}

namespace {
QString joinedWorkFile(const QString &workFolder)
{
    // The bridging path writes its joined intermediate here. ConvertJoinedFile opens it again as
    // the source of the final run.
    return workFolder + QStringLiteral("joined.mpeg");
}
}

void JoinJob::setPhase(Phase phase)
{
    m_phase = phase;
    emit phaseChanged(phase);
}

bool JoinJob::start(const JoinSetup &setup)
{
    // A second start while a job runs is refused. At least two rows are needed before anything is
    // set up.
    if (m_running)
        return false;
    if (m_rows.count() < 2) {
        showMessage(QStringLiteral("Nothing to join.\r\n\r\nAdd more then one file to the '") + setup.ListName +
                    QStringLiteral("' items list.") + QString(13, QLatin1Char(' ')));
        return false;
    }
    m_setup = setup;
    // The folder gets a trailing slash so that the file names appended to it below form valid
    // paths.
    m_setup.DestinationFolder = WithSlash(m_setup.DestinationFolder);
    m_endEvents = m_setup.EndEvents;
    m_overwrite = m_setup.Overwrite;
    m_joinedFile.clear();
    // Cleared so that the first item's size from an earlier job does not carry over to this one.
    m_bridgeSize = QSize();
    if (MakeFolderPath(m_setup.DestinationFolder) != 0) {
        showMessage(QStringLiteral("The path: ") + m_setup.DestinationFolder + QStringLiteral(" cannot be created."));
        return false;
    }
    // The joined file's name is claimed before anything is bridged: it may not be one of
    // the items being joined.
    QStringList sources;
    for (int row = 1; row <= m_rows.count(); ++row)
        sources << m_rows.row(row - 1).Source;
    // The planner sees this job's sources and the outputs of the home's other running jobs, so the
    // joined name avoids both.
    RunPlanner planner(sources, m_journal ? m_journal->othersOutputs() : QStringList());
    // A resumed job keeps the name it claimed before, instead of expanding the template again with
    // a new time.
    m_joined = !m_setup.ClaimedJoinedFile.isEmpty()
                   ? planner.keep(m_setup.ClaimedJoinedFile)
                   : planner.claim(m_setup.DestinationFolder + ExpandJoinedName(m_setup.JoinedNameTemplate,
                                                                                m_setup.Destination.ConvertTo,
                                                                                QDateTime::currentDateTime()));
    if (m_joined.isSource) {
        const QString message = QStringLiteral("Destination is the source file, not joined: ") + m_joined.destination;
        showMessage(message);
        emit logLine(message);
        return false;
    }
    sweepInterrupted(m_setup.DestinationFolder);
    if (m_journal) {
        JobJournalState state;
        state.JobKind = JobJournalState::Kind::Join;
        state.ScenarioName = m_setup.ScenarioName;
        state.BridgeScenario = m_setup.BridgeName;
        state.DestinationFolder = m_setup.DestinationFolder;
        state.Overwrite = m_setup.Overwrite;
        state.JoinedFile = m_joined.destination;
        for (int row = 1; row <= m_rows.count(); ++row) {
            state.Rows << m_rows.row(row - 1);
            state.Done << false;
        }
        // A journal that cannot be written is only logged, and the join goes on without it.
        if (!m_journal->write(state))
            qWarning().noquote() << "cannot write the job journal" << m_journal->path();
    }
    // After the journal: a job killed once its work folder is there can be resumed.
    QString workError;
    if (!m_work.create(m_setup.DestinationFolder, workError)) {
        // Without a work folder there is nothing to resume, so the journal just written is
        // removed.
        if (m_journal)
            m_journal->remove();
        showMessage(workError);
        return false;
    }
    beginJob();
    // The plan is cleared first, so a failed lossless attempt leaves the job in bridging mode.
    m_lossless.reset();
    // startLosslessJoin reads m_sources, so they are set before it is called.
    m_sources = sources;
    if (!startLosslessJoin()) {
        setPhase(Phase::Bridging);
        StartPhase();
    }
    return true;
}

bool JoinJob::startLosslessJoin()
{
    RunTarget target;
    target.source = m_sources.first();
    target.item = m_rows.row(0);
    RunSettings settings = runSettingsFor(m_setup.Destination, target, m_engine);
    // The plan gives one difference text per item, 0-based. An empty text means the item matches
    // the first item.
    std::optional<LosslessJoinPlan> plan = planLosslessJoin(m_sources, settings);
    if (!plan)
        return false;
    const bool anyDiffers = std::any_of(plan->differences.cbegin(), plan->differences.cend(),
                                        [](const QString &difference) { return !difference.isEmpty(); });
    // If any item differs and the destination settings cannot be made to encode like the first
    // item, no lossless plan is kept and the caller falls back to bridging.
    if (anyDiffers && !encodeLikeFirst(m_sources.first(), settings))
        return false;
    m_lossless = std::move(plan);
    emit logLine(QStringLiteral(" - The items keep their codecs: their packets are copied into the joined file."));
    for (int row = 1; row <= m_rows.count(); ++row)
        if (const QString &difference = m_lossless->differences[row - 1]; !difference.isEmpty())
            emit logLine(QStringLiteral(" - %1 differs from the first item (%2): it is encoded to match.")
                             .arg(FileNameOfPath(m_sources[row - 1]), difference));
    // Only the items that differ go through an engine, as bridged items do.
    setPhase(Phase::Bridging);
    StartPhase();
    return true;
}

void JoinJob::StartPhase()
{
    const bool bridging = m_phase == Phase::Bridging;
    JobFailed = false;
    AbortRequested = false;
    // Each phase restarts at row 1 with the failure and abort flags cleared. A fallback from the
    // packet join relies on this to run bridging from the first item.
    CurrentRow = 1;
    emit totalCaption(QStringLiteral("Total (1/%1)").arg(m_rows.count()));
    emit runningChanged(true);
    emit errorLinkVisible(false);
    emit currentBar(0, QStringLiteral("0 %"));
    // While bridging, the job bar spans 100 per row: 4 rows give a range of 400. Converting the
    // joined file is a single 0-100 range.
    emit jobBar(0, bridging ? m_rows.count() * 100 : 100, QStringLiteral("0 %"));
    if (bridging)
        BridgeNextItem();
    else
        ConvertJoinedFile();
}

void JoinJob::BridgeNextItem()
{
    // A loop rather than recursion: skipped items and items that cannot be opened advance
    // CurrentRow here. A started run returns, and onDone moves on to the next row.
    while (m_running) {
        if (CurrentRow > m_rows.count() || AbortRequested) {
            EndBridging();
            return;
        }
        // In a lossless join, only the items that differ go through an engine.
        if (m_lossless && m_lossless->differences[CurrentRow - 1].isEmpty()) {
            ++CurrentRow;
            continue;
        }
        if (startBridge())
            return;
    }
}

bool JoinJob::startBridge()
{
    const ItemRow item = m_rows.row(CurrentRow - 1);
    emit totalCaption(QStringLiteral("Total (%1/%2)").arg(CurrentRow).arg(m_rows.count()));
    emit currentCaption(QStringLiteral("Preparing..."));
    emit currentBar(0, QStringLiteral("0 %"));

    const QString destination = bridgedFile(CurrentRow);
    RunTarget target;
    target.source = item.Source;
    target.item = item;
    target.row = CurrentRow;
    setRunOutput(target, PlannedOutput{destination, {}, false});
    emit logLine(QStringLiteral(" - Opening ") + FileNameOfPath(item.Source));
    if (!openRunSource(item.Source)) {
        // The join that follows stops at this item's missing bridged file.
        QFile::remove(destination);
        ++CurrentRow;
        return false;
    }
    emit currentCaption(QStringLiteral("Bridging - ") + shownName(item.Source));
    target.range = itemRunRange(item);
    // The bridged files are joined into one stream, so their pictures must agree: each
    // takes the first item's size, unless the bridging scenario sets a size of its own.
    if (m_lossless) {
        RunSettings settings = runSettingsFor(m_setup.Destination, target, m_engine);
        encodeLikeFirst(m_sources.first(), settings); // it could when the join was planned
        startRun(m_run, settings, QStringLiteral(" - Start bridging..."));
        return true;
    }
    const std::optional<VideoStreamFacts> video = m_engine.sourceInfo().facts.video;
    // The first item whose video facts are known fixes m_bridgeSize. Later items are scaled to
    // that size.
    if (video && !m_bridgeSize.isValid())
        m_bridgeSize = QSize(video->width, video->height);
    const int resolution = ScenarioListPosition(ScenarioField::VideoResolution, m_setup.Bridge.VideoResolution);
    if (resolution <= 1) // "As Default" or "Same Video Resolution"
        target.videoSize = m_bridgeSize;
    startRun(m_run, runSettingsFor(m_setup.Bridge, target, m_engine), QStringLiteral(" - Start bridging..."));
    return true;
}

void JoinJob::EndBridging()
{
    Timer1.stop();
    // "Done." is logged only when the bridging was neither aborted nor failed.
    if (!AbortRequested && !JobFailed)
        emit logLine(QStringLiteral(" - Done."));
    if (AbortRequested) {
        setPhase(Phase::Idle);
        endOfJob();
        stopJob();
        return;
    }
    if (m_lossless) {
        // A lossless join copies packets directly and does not use FileJoiner.
        joinByPackets();
        return;
    }
    const int n = m_rows.count();
    FileTools = std::make_unique<FileJoiner>();
    setPhase(Phase::Joining);
    connect(FileTools.get(), &FileJoiner::ProgressFileJoin, this,
            [this](const QString &file, int index, int percent, qint64) { onJoinProgress(file, index, percent); });
    connect(FileTools.get(), &FileJoiner::Done, this, &JoinJob::onJoinDone);
    connect(FileTools.get(), &FileJoiner::Error, this, &JoinJob::onJoinError);
    FileTools->Init(QString());
    // The bridged files are added in row order, and onJoinProgress relies on that order for its
    // index.
    for (int row = 1; row <= n; ++row)
        FileTools->FilesAdd(bridgedFile(row));
    emit jobBar(0, n * 100, QStringLiteral("0 %"));
    FileTools->BufferSize = 24576;
    FileTools->DestinationFile = joinedWorkFile(m_work.path());
    emit currentCaption(QStringLiteral("Joining..."));
    emit logLine(QStringLiteral(" - Start joining..."));
    // A join starts with its abort flag clear: an abort asked for on the way here counts.
    if (FileTools->JoinFiles() == 0 && AbortRequested)
        FileTools->Abort();
}

void JoinJob::joinByPackets()
{
    QStringList files;
    for (int row = 1; row <= m_rows.count(); ++row) {
        // An unchanged item joins straight from its source. An encoded item joins from its bridged
        // file.
        if (m_lossless->differences[row - 1].isEmpty()) {
            files << m_sources[row - 1];
            continue;
        }
        // An encoder that cannot make the first item's stream exactly (its headers differ)
        // leaves the join to the bridges.
        const QString difference = joinDifference(m_sources.first(), bridgedFile(row), m_lossless->streamMap);
        if (!difference.isEmpty() && !JobFailed) {
            emit logLine(QStringLiteral(" - %1 still differs from the first item once encoded (%2): the items are bridged.")
                             .arg(FileNameOfPath(m_sources[row - 1]), difference));
            // Dropping the plan and restarting the Bridging phase encodes every item through the
            // bridging scenario, starting again from row 1.
            m_lossless.reset();
            setPhase(Phase::Bridging);
            StartPhase();
            return;
        }
        files << bridgedFile(row);
    }
    setPhase(Phase::Joining);
    const QString destination = m_joined.destination;
    if (meetsExistingFile(m_joined)) {
        // On No, the packet join is skipped and the job ends. Cancel also sets AbortRequested.
        const PromptAnswer answer = askOverwrite(destination);
        if (answer != PromptAnswer::Yes) {
            if (answer == PromptAnswer::Cancel)
                AbortRequested = true;
            endConverting();
            return;
        }
    }
    emit currentCaption(QStringLiteral("Joining..."));
    emit logLine(QStringLiteral(" - Start joining..."));
    m_joinStop = false;
    // The worker lambda captures files, plan, destination and identity by value. Of the job's
    // state, it touches only m_joinStop and the post back to the job.
    const LosslessJoinPlan plan = *m_lossless;
    const FileIdentity replaceable = m_joined.existing;
    m_joinWorker.start(
        [this, files, plan, destination, replaceable](std::stop_token stop) {
            // A stop of the worker's token sets the same flag that stopRun sets and that the
            // packet copy polls through interrupt.cancel.
            const std::stop_callback stopping(stop, [this] { m_joinStop = true; });
            std::vector<PacketJoinPiece> pieces;
            for (const QString &file : files)
                pieces.push_back(PacketJoinPiece{file, 0, plan.streamMap});
            MediaProbe::Interrupt interrupt;
            interrupt.cancel = &m_joinStop;
            OutputFile output(destination, replaceable);
            QString error;
            // The packets are written to output.path() and checked there. commit is reached only
            // when both the join and the check report no error.
            if (output.create(error) == 0) {
                const PacketJoinResult joined = joinPackets(pieces, plan.muxer, output.path(), 0, interrupt);
                error = joined.error;
                if (error.isEmpty()) {
                    ExpectedOutput expected;
                    expected.muxer = plan.muxer->name;
                    expected.seconds = joined.seconds;
                    av::InputPtr first;
                    if (MediaProbe::openInput(files.first(), first, interrupt) >= 0) {
                        const int video = MediaProbe::bestVideoStream(first.get()), audio = MediaProbe::bestAudioStream(first.get());
                        // A stream is expected only when the plan maps it into the output, that
                        // is, when its map entry is 0 or more.
                        if (video >= 0 && plan.streamMap[size_t(video)] >= 0)
                            expected.video = ExpectedStream{first->streams[video]->codecpar->codec_id};
                        if (audio >= 0 && plan.streamMap[size_t(audio)] >= 0) {
                            const AVCodecParameters *par = first->streams[audio]->codecpar;
                            expected.audio = ExpectedStream{par->codec_id, par->sample_rate, par->ch_layout.nb_channels};
                        }
                    }
                    error = checkOutput(output.path(), expected, interrupt);
                }
                if (error.isEmpty())
                    output.commit(error);
            }
            // A stopped join reports no written file, even when no error text was produced.
            const QString written = error.isEmpty() && !m_joinStop ? output.destination() : QString();
            // The result is posted back to the job's thread. The second callable reports a worker
            // failure as an error text with no written file.
            m_joinWorker.post([this, written, error] { onPacketJoinEnded(written, error); });
        },
        [this](const QString &what) { onPacketJoinEnded(QString(), what); });
}

void JoinJob::onPacketJoinEnded(const QString &written, const QString &error)
{
    // The worker is joined before its result is used or the job ends.
    m_joinWorker.wait();
    // An error that comes while aborting is not shown as a failure.
    if (!AbortRequested && !error.isEmpty()) {
        JobFailed = true;
        emit currentCaption(error);
        emit logLine(error);
    }
    m_joinedFile = AbortRequested ? QString() : written;
    endConverting();
}

void JoinJob::onJoinProgress(const QString &file, int index, int percent)
{
    // Reports of 0 percent are ignored, as are reports that arrive after the phase has left
    // Joining.
    if (percent == 0 || m_phase != Phase::Joining)
        return;
    const int n = m_rows.count();
    // With 3 files and the second at 50%: 150 of 300, shown as "50 %".
    const int jobValue = (index - 1) * 100 + percent;
    const QString jobText = QString::number(RoundToWhole(double(jobValue) / n)) + QStringLiteral(" %");
    emit currentBar(percent, QString::number(percent) + QStringLiteral(" %"));
    emit jobBar(jobValue, n * 100, jobText);
    emit currentCaption(QStringLiteral("Joining - ") + FileNameOfPath(file));
    emit windowCaption(CaptionText(jobText));
    emit mainCaption(CaptionText(jobText));
}

void JoinJob::onJoinDone()
{
    if (AbortRequested) {
        setPhase(Phase::Idle);
        endOfJob();
        stopJob();
        return;
    }
    setPhase(Phase::Converting);
    StartPhase();
}

void JoinJob::onJoinError(int number, const QString &description)
{
    const QString text = description + QStringLiteral(" (") + QString::number(number) + QLatin1Char(')');
    // A buffer size that was not set is a warning: the join goes on with the default.
    if (number == -3) {
        emit logLine(text);
        return;
    }
    Timer1.stop();
    JobFailed = true;
    emit currentCaption(text);
    emit logLine(text);
    // Any other FileJoiner error ends the whole job, and the work folder and journal are removed.
    setPhase(Phase::Idle);
    endOfJob();
    stopJob();
}

void JoinJob::ConvertJoinedFile()
{
    const ItemRow first = m_rows.row(0);
    emit currentCaption(QStringLiteral("Preparing..."));
    const QString destination = m_joined.destination;
    // On No, the final run is finished without converting. Cancel also sets AbortRequested.
    if (meetsExistingFile(m_joined)) {
        const PromptAnswer answer = askOverwrite(destination);
        if (answer != PromptAnswer::Yes) {
            if (answer == PromptAnswer::Cancel)
                AbortRequested = true;
            finishRun(m_run, false);
            endConverting();
            return;
        }
    }
    const QString source = joinedWorkFile(m_work.path());
    // The joined file carries the first item's tags.
    RunTarget target;
    target.source = source;
    target.item = first;
    setRunOutput(target, m_joined);
    emit logLine(QStringLiteral(" - Opening ") + source);
    if (!openRunSource(source)) {
        endConverting();
        return;
    }
    emit currentCaption(QStringLiteral("Finishing - This may take some time, please wait... "));
    startRun(m_run, runSettingsFor(m_setup.Destination, target, m_engine), QStringLiteral(" - Start convert..."));
}

void JoinJob::endConverting()
{
    setPhase(Phase::Idle);
    endOfJob();
    endJob(m_setup.DestinationFolder);
}

void JoinJob::onDone(EngineRun &)
{
    // finishRun's result is true when the run failed.
    const bool failed = finishRun(m_run, true);
    // A source that ended early makes a shorter join: said, as convert says it.
    if (!failed && !AbortRequested && !m_run.warning.isEmpty()) {
        // A warning met while bridging names the item. A warning met while converting names the
        // joined file.
        const ItemRow item = m_rows.row(m_phase == Phase::Bridging ? CurrentRow - 1 : 0);
        const QString line = m_phase == Phase::Bridging ? QStringLiteral("%1: %2").arg(item.ItemName, m_run.warning)
                                                        : QStringLiteral("%1: %2").arg(FileNameOfPath(m_joined.destination), m_run.warning);
        emit logLine(QStringLiteral(" - Warning: ") + m_run.warning);
        m_warnings << line;
    }
    if (m_phase == Phase::Bridging) {
        // A bridged file that is not whole must not reach the join as if it were.
        if (failed || AbortRequested)
            QFile::remove(bridgedFile(CurrentRow));
        // The next item is taken even after a failed run. A missing bridged file then stops the
        // later join.
        ++CurrentRow;
        BridgeNextItem();
        return;
    }
    if (!failed && !AbortRequested)
        m_joinedFile = m_engine.writtenFile();
    endConverting();
}

void JoinJob::onProgress(EngineRun &run, int percent, int position, double framesPerSecond)
{
    if (m_phase == Phase::Converting) {
        // When converting the joined file, the run's own percent is also the job's percent.
        showProgress(run, percent, position, framesPerSecond, percent, 100, QString::number(percent) + QStringLiteral(" %"), true);
        return;
    }
    const int n = m_rows.count();
    // With 4 rows and row 3 at 40%: 240 of 400, shown as "60 %".
    const int jobValue = (CurrentRow - 1) * 100 + percent;
    showProgress(run, percent, position, framesPerSecond, jobValue, n * 100,
                 QString::number(RoundToWhole(double(jobValue) / n)) + QStringLiteral(" %"), true);
}

void JoinJob::stopRun()
{
    // While joining, the copy reads the flag between chunks and then reports Done.
    if (m_phase == Phase::Joining && m_lossless)
        m_joinStop = true;
    else if (m_phase == Phase::Joining)
        FileTools->Abort();
    else
        EngineJob::stopRun();
}

void JoinJob::DeleteTempFiles()
{
    // Only the work folder is removed here. endOfJob removes the journal as well.
    m_work.remove();
}

void JoinJob::endOfJob()
{
    m_work.remove();
    if (m_journal)
        m_journal->remove();
}

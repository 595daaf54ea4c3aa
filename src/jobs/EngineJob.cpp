/*
 * Holds the shared machinery of engine-driven jobs. It follows a VideoEngine run's signals and
 * turns them into captions, bars, log lines and message boxes, and it keeps the job's flags and
 * counts. A derived job calls beginJob, then startRun for each run and finishRun when onDone
 * arrives. It ends with endJob, or with stopJob when nothing ran. A one-second timer estimates the
 * time left from the ticks elapsed and the seconds converted. Reports pass through inOrder, so a
 * job running items side by side can hold an item's lines until earlier ones end.
 */
#include "jobs/EngineJob.h"
#include "jobs/ScenarioToEngine.h"
#include "platform/engine/ConvertPlan.h"
#include "platform/engine/VideoEngine.h"
#include "settings/AppIdentity.h"
#include "settings/AppPaths.h"
#include "support/FileHelpers.h"
#include "support/OutputFile.h"
#include "support/WorkArea.h"
#include "support/TextHelpers.h"
#include <QDateTime>
#include <QLocale>
#include <cmath>

QString EngineJob::timeLeftText(int seconds)
{
    return QStringLiteral("Time Left: ") + SecondsToTimeText(seconds);
}

// nearbyint in the default rounding mode sends 2.5 to 2 and 3.5 to 4.
int RoundToWhole(double value)
{
    return int(std::nearbyint(value));
}

QString EngineJob::LogLineText(const QString &text)
{
    return QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat) + QLatin1Char(':') + text;
}

QString EngineJob::CaptionText(const QString &jobBarText)
{
    return QStringLiteral("(") + jobBarText + QStringLiteral(") ") + appIdentity().title();
}

EngineJob::EngineJob(VideoEngine &engine, EndEventActions *actions, QObject *parent)
    : QObject(parent), m_engine(engine), m_actions(actions)
{
    // Each timeout adds one tick to the run's elapsed count, so a tick stands for one second in
    // secondsLeft.
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &EngineJob::tick);
    follow(m_run);
}

void EngineJob::follow(EngineRun &run)
{
    // A report of 0 percent or one arriving after an abort request is dropped, so the bars do not
    // jump back.
    connect(&run.engine, &VideoEngine::ConvertProgress, this, [this, &run](int percent, int position, double framesPerSecond) {
        if (run.active && !AbortRequested && percent != 0)
            onProgress(run, percent, position, framesPerSecond);
    });
    connect(&run.engine, &VideoEngine::ConvertDone, this, [this, &run] {
        // active is cleared before onDone, so a repeated done event from the engine is ignored and
        // finishRun is reached once per run.
        if (!run.active)
            return;
        run.active = false;
        onDone(run);
    });
    // This connection is not gated here because onError itself checks active and filters the codes
    // it ignores.
    connect(&run.engine, &VideoEngine::ConvertError, this,
            [this, &run](int code, const QString &text) { onError(run, code, text); });
    connect(&run.engine, &VideoEngine::ConvertWarning, this, [&run](const QString &text) {
        // Only the latest warning of a run is kept.
        if (run.active)
            run.warning = text;
    });
    connect(&run.engine, &VideoEngine::ConvertSegmentDone, this, [this, &run](int index) {
        if (run.active)
            onSegmentDone(run, index);
    });
    connect(&run.engine, &VideoEngine::ConvertNote, this, [this, &run](const QString &text) {
        if (run.active)
            inOrder(run, [this, text] { emit logLine(QStringLiteral(" - ") + text); });
    });
}

// The base class runs each report at once; an override may defer it.
void EngineJob::inOrder(const EngineRun &, const std::function<void()> &report)
{
    report();
}

// Clears every per-job flag and count so that nothing from the previous job reaches outcome() or
// endJob.
void EngineJob::beginJob()
{
    JobFailed = false;
    AbortRequested = false;
    ErrorBoxShown = false;
    StoppedEarly = false;
    m_runsEnded = m_runsFailed = 0;
    m_warnings.clear();
    m_running = true;
    emit runningChanged(true);
    emit errorLinkVisible(false);
}

// Unlike endJob, no "Done." line, warnings or end events are produced.
void EngineJob::stopJob()
{
    Timer1.stop();
    m_running = false;
    emit runningChanged(false);
    emit finished(AbortRequested);
}

void EngineJob::endJob(const QString &destinationFolder)
{
    Timer1.stop();
    emit timeLeft(timeLeftText(0));
    // "Done." is logged only for a job with no abort, no failure and no early stop. Warnings are
    // repeated after it.
    if (!AbortRequested && !JobFailed && !StoppedEarly)
        emit logLine(QStringLiteral(" - Done."));
    for (const QString &warning : std::as_const(m_warnings))
        emit logLine(QStringLiteral(" - Warning: ") + warning);
    m_running = false;
    emit runningChanged(false);
    emit currentCaption(AbortRequested ? QStringLiteral("Aborted")
                        : StoppedEarly ? QStringLiteral("Stopped")
                                       : QStringLiteral("Ready"));
    emit mainCaption(appIdentity().title());
    // End events run for failed jobs too, with their outcome, but not after an abort or an early
    // stop.
    if (!AbortRequested && !StoppedEarly && m_actions)
        for (const QString &line : DoEndEvents(m_endEvents, destinationFolder, outcome(), *m_actions))
            emit logLine(line);
    emit finished(AbortRequested);
}

void EngineJob::sweepInterrupted(const QString &folder)
{
    for (const QString &name : OutputFile::removeStale(folder))
        emit logLine(QStringLiteral(" - Removed the temporary file of an interrupted run: ") + name);
    for (const QString &name : WorkArea::removeStale(folder))
        emit logLine(QStringLiteral(" - Removed the work folder of an interrupted job: ") + name);
}

void EngineJob::refuseSourceDestination(const QString &destination)
{
    const QString message = QStringLiteral("Destination is the source file.");
    emit currentCaption(message);
    emit logLine(QStringLiteral("Destination is the source file, not converted: ") + destination);
    // This only marks the job failed; the caller decides to skip the run.
    JobFailed = true;
}

namespace {
QString openFailureCause(const VideoEngine &engine)
{
    const QString cause = engine.sourceInfo().ErrorText;
    // An engine reason that is empty is replaced with a generic one, so each of the three texts
    // below always names a cause.
    return cause.isEmpty() ? QStringLiteral("not a media file this program can read") : cause;
}
}

QString EngineJob::openFailureMessage(const QString &path, const VideoEngine &engine)
{
    return QStringLiteral("Error opening the source file.\r\n\r\n") + path + QStringLiteral("\r\n") + openFailureCause(engine);
}

QString EngineJob::openFailureLogText(const QString &path, const VideoEngine &engine)
{
    return QStringLiteral("Error opening the source file ") + path + QStringLiteral(": ") + openFailureCause(engine);
}

QString EngineJob::openFailureRowText(const VideoEngine &engine)
{
    return QStringLiteral("Error opening the source file: ") + openFailureCause(engine);
}

bool EngineJob::openRunSource(const QString &path)
{
    // Any nonzero return from openSource counts as failure. The box, the log line and the job's
    // failure all follow, and no run seconds are set.
    if (m_engine.openSource(path) != 0) {
        const QString message = openFailureMessage(path, m_engine);
        showMessage(message);
        emit logLine(openFailureLogText(path, m_engine));
        JobFailed = true;
        return false;
    }
    m_run.SourceSeconds = m_engine.sourceInfo().facts.wholeSeconds();
    // The whole source is the run's span. A job converting a range sets RangeStartSeconds and
    // RunSeconds itself after this.
    m_run.RunSeconds = m_run.SourceSeconds;
    return true;
}

PromptAnswer EngineJob::askOverwrite(const QString &destination) const
{
    // Only the Ask rule reaches the prompt; the other two answer at once.
    switch (m_overwrite) {
    case OverwriteRule::Overwrite: return PromptAnswer::Yes;
    case OverwriteRule::Skip: return PromptAnswer::No;
    case OverwriteRule::Ask: break;
    }
    return prompts().ask(QStringLiteral("The file: \r\n") + destination +
                             QStringLiteral("\r\nis already exists, overwrite it?"),
                         PromptIcon::Information, PromptButtons::YesNoCancel, QString());
}

void EngineJob::setRunOutput(RunTarget &target, const PlannedOutput &planned) const
{
    target.destination = planned.destination;
    switch (m_overwrite) {
    case OverwriteRule::Overwrite: target.replaceable = planned.existing; break;
    // Under Ask, the file found at the destination now is the one the user just agreed to replace.
    case OverwriteRule::Ask: target.replaceable = FileIdentity::of(planned.destination); break;
    case OverwriteRule::Skip: target.replaceable = {}; break;
    }
}

bool EngineJob::meetsExistingFile(const PlannedOutput &planned) const
{
    const FileIdentity there = FileIdentity::of(planned.destination);
    // Under Overwrite or Skip, a file at the destination counts only if it is the same file
    // identity recorded at planning time. Under Ask, any existing file counts.
    return there.exists() && (m_overwrite == OverwriteRule::Ask || there == planned.existing);
}

QString EngineJob::shownName(const QString &path)
{
    QString name = FileNameOfPath(path);
    // Traced: a 60-character name becomes its first 50 characters plus "...", which is 53
    // characters in total.
    if (name.size() > 50)
        name = name.left(50) + QStringLiteral("...");
    return name;
}

void EngineJob::startRun(EngineRun &run, const RunSettings &settings, const QString &logText)
{
    run.active = true;
    run.hadError = false;
    run.errorCode = 0;
    run.warning.clear();
    run.DoneSeconds = 0;
    inOrder(run, [this, logText] { emit logLine(logText); });
    Timer1.start();
    // Ticks start at 1 with the timer started, so the first estimate does not divide the elapsed
    // time by a run that has no ticks yet.
    run.ElapsedTicks = 1;
    // engine.start comes last because the engine may end the run, and the job with it, inside this
    // call.
    run.engine.start(settings);
}

bool EngineJob::finishRun(EngineRun &run, bool checkOutput)
{
    inOrder(run, [this] { emit timeLeft(timeLeftText(0)); });
    Timer1.stop();
    bool runFailed = run.hadError;
    // An engine error keeps the engine's own text in run.error; a clean run clears any leftover
    // text.
    if (!run.hadError)
        run.error.clear();
    // After a requested abort the missing output is the user's doing, and after a refused
    // write the disk's: neither is a format failure.
    if (checkOutput && !AbortRequested && run.errorCode != ErrorWrite && run.engine.writtenFile().isEmpty()) {
        const QString message = QStringLiteral("Cannot convert to selected format. Change the codec/rate/resolution etc..");
        // When the engine already reported an error, its text stays as the reason. The
        // missing-output message is still logged, and the run counts as one failure, not two.
        if (!runFailed)
            run.error = message;
        runFailed = true;
        inOrder(run, [this, message] {
            emit errorLinkVisible(true);
            JobFailed = true;
            emit currentCaption(message);
            emit logLine(message);
        });
    }
    inOrder(run, [this] {
        if (!AbortRequested && !JobFailed)
            emit logLine(QStringLiteral(" - Success."));
    });
    ++m_runsEnded;
    // A run is counted as ended and as failed at most once, which is what outcome() reports.
    m_runsFailed += runFailed ? 1 : 0;
    return runFailed;
}

void EngineJob::showProgress(EngineRun &run, int percent, int position, double framesPerSecond, int jobValue,
                             int jobMaximum, const QString &jobText, bool itemShown)
{
    // Positions before the range start give 0, not a negative count.
    run.DoneSeconds = qMax(0, position - run.RangeStartSeconds);
    if (itemShown) {
        emit fps(QStringLiteral("FPS:") + QString::number(framesPerSecond));
        emit currentBar(percent, QString::number(percent) + QStringLiteral(" %"));
    }
    emit jobBar(jobValue, jobMaximum, jobText);
    emit windowCaption(CaptionText(jobText));
    emit mainCaption(CaptionText(jobText));
}

bool EngineJob::askAbort()
{
    // The question is padded with 33 spaces before it is shown.
    if (askQuestion(QStringLiteral("Abort operation?") + QString(33, QLatin1Char(' ')), PromptButtons::YesNo) !=
        PromptAnswer::Yes)
        return false;
    abort();
    return true;
}

void EngineJob::abort()
{
    // This guard makes repeated calls, and calls on an idle job, do nothing, so "Aborted" is
    // logged once.
    if (!m_running || AbortRequested)
        return;
    AbortRequested = true;
    emit logLine(QStringLiteral("Aborted"));
    Timer1.stop();
    // An aborted job's percentage would read as progress still being made.
    emit windowCaption(appIdentity().title());
    emit mainCaption(appIdentity().title());
    stopRun();
}

void EngineJob::stopNow()
{
    if (!m_running)
        return;
    abort();
    releaseRuns();
}

void EngineJob::stopRun()
{
    m_engine.abort();
}

void EngineJob::releaseRuns()
{
    // Waits for the run to end, which removes its temporary file.
    m_engine.release();
}

int EngineJob::secondsLeft(const EngineRun &run)
{
    if (run.DoneSeconds == 0)
        return 0;
    // Traced: 30 ticks for 60 seconds done of a 300-second run gives 30/60*240 = 120 seconds left.
    // With nothing done yet, 0 is shown and no division happens.
    return qMax(0, RoundToWhole(double(run.ElapsedTicks) / run.DoneSeconds * (run.RunSeconds - run.DoneSeconds)));
}

void EngineJob::tick()
{
    // Only the job's own run is ticked here; the tick does nothing between runs.
    if (!m_run.active)
        return;
    ++m_run.ElapsedTicks;
    emit timeLeft(timeLeftText(secondsLeft(m_run)));
}

void EngineJob::onRunError(EngineRun &, const QString &) {}

void EngineJob::onError(EngineRun &run, int code, const QString &text)
{
    // Errors for a run that is not active, errors with code 6, and texts containing "Audio
    // encoding failed" are dropped entirely, so they neither fail the run nor show anything.
    if (!run.active || code == 6 || text.contains(QLatin1String("Audio encoding failed")))
        return;
    Timer1.stop();
    run.hadError = true;
    run.errorCode = code;
    const bool writeError = code == ErrorWrite;
    const QString codeText = QStringLiteral(" (") + QString::number(code) + QLatin1Char(')');
    // A refused write names what the disk said ("no space left on the disk").
    onRunError(run, writeError ? QStringLiteral("Write Error: ") + text.section(QStringLiteral(": "), -1) + codeText
                               : QStringLiteral("Conversion Error") + codeText);
    // The engine's texts may end lines with a bare LF as well as with CR LF.
    QString firstLine = text.section(QLatin1Char('\n'), 0, 0);
    // A CR LF ending leaves the CR on the first line after splitting at LF; it is chopped so that
    // it does not reach the log or the box.
    if (firstLine.endsWith(QLatin1Char('\r')))
        firstLine.chop(1);
    run.error = firstLine + codeText;
    firstLine.remove(QStringLiteral("Error"));
    inOrder(run, [this, text, codeText, firstLine, writeError] {
        JobFailed = true;
        emit currentCaption(text + codeText);
        emit logLine(firstLine + codeText);
        // The full engine text overwrites last_error.txt on each error, so the file holds the
        // latest one.
        SaveTextFile(text, AppPaths::home() + QStringLiteral("last_error.txt"));
        // Only the job's first error opens a box; later errors are still captioned, logged and
        // saved.
        if (ErrorBoxShown)
            return;
        ErrorBoxShown = true;
        // The format advice is for what the format refused, never for what the disk refused.
        showMessage(writeError ? QStringLiteral("Erorr: ") + firstLine + codeText
                               : QStringLiteral("Erorr:") + firstLine + codeText +
                                     QStringLiteral("\r\n\r\nFormat is not supported!\r\n\r\nTry to set a different Codec, FPS, Rate or the format himself.") +
                                     QString(17, QLatin1Char(' ')));
    });
}

#include "jobs/EngineJob.h"
#include "jobs/JobNaming.h"
#include "platform/engine/ConvertPlan.h"
#include "platform/engine/VideoEngine.h"
#include "settings/AppIdentity.h"
#include "settings/AppPaths.h"
#include "support/FileHelpers.h"
#include "support/TextHelpers.h"
#include <QDateTime>
#include <QLocale>
#include <cmath>

namespace {
QString timeLeftText(int seconds)
{
    return QStringLiteral("Time Left: ") + SecondsToTimeText(seconds);
}
}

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
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &EngineJob::Timer1_Timer);
    connect(&m_engine, &VideoEngine::ConvertProgress, this, [this](int percent, int position, double framesPerSecond) {
        if (m_runActive && !AbortRequested && percent != 0)
            onProgress(percent, position, framesPerSecond);
    });
    connect(&m_engine, &VideoEngine::ConvertDone, this, [this] {
        if (!m_runActive)
            return;
        m_runActive = false;
        onDone();
    });
    connect(&m_engine, &VideoEngine::ConvertError, this, &EngineJob::onError);
    connect(&m_engine, &VideoEngine::ConvertWarning, this, [this](const QString &text) {
        if (m_runActive)
            m_runWarning = text;
    });
    connect(&m_engine, &VideoEngine::ConvertNote, this, [this](const QString &text) {
        if (m_runActive)
            emit logLine(QStringLiteral(" - ") + text);
    });
}

void EngineJob::beginJob()
{
    JobFailed = false;
    AbortRequested = false;
    ErrorBoxShown = false;
    m_runsEnded = m_runsFailed = 0;
    m_warnings.clear();
    m_running = true;
    emit runningChanged(true);
    emit errorLinkVisible(false);
}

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
    if (!AbortRequested && !JobFailed)
        emit logLine(QStringLiteral(" - Done."));
    for (const QString &warning : std::as_const(m_warnings))
        emit logLine(QStringLiteral(" - Warning: ") + warning);
    m_running = false;
    emit runningChanged(false);
    emit currentCaption(AbortRequested ? QStringLiteral("Aborted") : QStringLiteral("Ready"));
    emit mainCaption(appIdentity().title());
    if (!AbortRequested && m_actions)
        DoEndEvents(m_endEvents, destinationFolder, outcome(), *m_actions);
    emit finished(AbortRequested);
}

bool EngineJob::openRunSource(const QString &path)
{
    if (m_engine.OpenSource(path) != 0) {
        const QString message = QStringLiteral("Error opening the source file.");
        showMessage(message);
        emit logLine(message);
        JobFailed = true;
        return false;
    }
    SourceSeconds = m_engine.info.InfoDurationSeconds;
    RunSeconds = SourceSeconds;
    m_engine.run.SourceFile = path;
    return true;
}

PromptAnswer EngineJob::askOverwrite(const QString &destination) const
{
    switch (m_overwrite) {
    case OverwriteRule::Overwrite: return PromptAnswer::Yes;
    case OverwriteRule::Skip: return PromptAnswer::No;
    case OverwriteRule::Ask: break;
    }
    return prompts().ask(QStringLiteral("The file: \r\n") + destination +
                             QStringLiteral("\r\nis already exists, overwrite it?"),
                         PromptIcon::Information, PromptButtons::YesNoCancel, QString());
}

QString EngineJob::shownName(const QString &path)
{
    QString name = FileNameOfPath(path);
    if (name.size() > 50)
        name = name.left(50) + QStringLiteral("...");
    return name;
}

void EngineJob::applyItemRange(const ItemRow &item)
{
    if (item.RangeAll != QLatin1String("0"))
        return;
    const auto wholeNumberOf = [](const QString &text) { return RoundToWhole(text.trimmed().toDouble()); };
    if (!item.RangeStart.isEmpty()) {
        m_engine.run.RangeStart = wholeNumberOf(item.RangeStart);
        m_engine.run.RangeLength = wholeNumberOf(item.RangeLen);
    }
    if (!item.RangeMB.isEmpty())
        m_engine.run.RangeSizeMB = wholeNumberOf(item.RangeMB);
}

void EngineJob::applyItemTags(const ItemRow &item, int row, const QString &convertTo)
{
    const NamingValues naming{row, item.ItemName, convertTo};
    m_engine.run.OverwriteOutput = true;
    m_engine.run.MetaTitle = ExpandTagText(item.TagTitle, naming);
    m_engine.run.MetaAuthor = ExpandTagText(item.TagAuth, naming);
    m_engine.run.MetaComment = ExpandTagText(item.TagComment, naming);
}

void EngineJob::startRun(const QString &logText)
{
    m_runActive = true;
    m_runHadError = false;
    m_runErrorCode = 0;
    m_runWarning.clear();
    DoneSeconds = 0;
    m_engine.PrepareConvert();
    emit logLine(logText);
    Timer1.start();
    ElapsedTicks = 1;
    m_engine.StartConvert();
}

bool EngineJob::finishRun(bool checkOutput)
{
    emit timeLeft(timeLeftText(0));
    Timer1.stop();
    bool runFailed = m_runHadError;
    if (!m_runHadError)
        m_runError.clear();
    // After a requested abort the missing output is the user's doing, and after a refused
    // write the disk's: neither is a format failure.
    if (checkOutput && !AbortRequested && m_runErrorCode != ErrorWrite && m_engine.run.DestinationFile.isEmpty()) {
        const QString message = QStringLiteral("Cannot convert to selected format. Change the codec/rate/resolution etc..");
        emit errorLinkVisible(true);
        JobFailed = true;
        if (!runFailed)
            m_runError = message;
        runFailed = true;
        emit currentCaption(message);
        emit logLine(message);
    }
    if (!AbortRequested && !JobFailed)
        emit logLine(QStringLiteral(" - Success."));
    ++m_runsEnded;
    m_runsFailed += runFailed ? 1 : 0;
    return runFailed;
}

void EngineJob::showProgress(int percent, int position, double framesPerSecond, int jobValue, int jobMaximum,
                             const QString &jobText)
{
    DoneSeconds = qMax(0, position - RangeStartSeconds);
    emit fps(QStringLiteral("FPS:") + QString::number(framesPerSecond));
    emit currentBar(percent, QString::number(percent) + QStringLiteral(" %"));
    emit jobBar(jobValue, jobMaximum, jobText);
    emit windowCaption(CaptionText(jobText));
    emit mainCaption(CaptionText(jobText));
}

bool EngineJob::askAbort()
{
    if (askQuestion(QStringLiteral("Abort operation?") + QString(33, QLatin1Char(' ')), PromptButtons::YesNo) !=
        PromptAnswer::Yes)
        return false;
    abort();
    return true;
}

void EngineJob::abort()
{
    if (!m_running || AbortRequested)
        return;
    AbortRequested = true;
    emit logLine(QStringLiteral("Aborted"));
    Timer1.stop();
    emit mainCaption(appIdentity().title());
    stopRun();
}

void EngineJob::stopNow()
{
    if (!m_running)
        return;
    abort();
    // Waits for the run to end, which removes its temporary file.
    m_engine.ReleaseEngine();
}

void EngineJob::stopRun()
{
    m_engine.AbortConvert();
}

void EngineJob::Timer1_Timer()
{
    if (!m_runActive)
        return;
    ++ElapsedTicks;
    int left = 0;
    if (DoneSeconds != 0)
        left = qMax(0, RoundToWhole(double(ElapsedTicks) / DoneSeconds * (RunSeconds - DoneSeconds)));
    emit timeLeft(timeLeftText(left));
    onTick();
}

void EngineJob::onTick() {}

void EngineJob::onRunError(const QString &) {}

void EngineJob::onError(int code, const QString &text)
{
    if (!m_runActive || code == 6 || text.contains(QLatin1String("Audio encoding failed")))
        return;
    Timer1.stop();
    JobFailed = true;
    m_runHadError = true;
    m_runErrorCode = code;
    const bool writeError = code == ErrorWrite;
    const QString codeText = QStringLiteral(" (") + QString::number(code) + QLatin1Char(')');
    // A refused write names what the disk said ("no space left on the disk").
    onRunError(writeError ? QStringLiteral("Write Error: ") + text.section(QStringLiteral(": "), -1) + codeText
                          : QStringLiteral("Conversion Error") + codeText);
    emit currentCaption(text + codeText);
    // The engine's texts may end lines with a bare LF as well as with CR LF.
    QString firstLine = text.section(QLatin1Char('\n'), 0, 0);
    if (firstLine.endsWith(QLatin1Char('\r')))
        firstLine.chop(1);
    m_runError = firstLine + codeText;
    firstLine.remove(QStringLiteral("Error"));
    emit logLine(firstLine + codeText);
    SaveTextFile(text, AppPaths::home() + QStringLiteral("last_error.txt"));
    if (!ErrorBoxShown) {
        ErrorBoxShown = true;
        // The format advice is for what the format refused, never for what the disk refused.
        showMessage(writeError ? QStringLiteral("Erorr: ") + firstLine + codeText
                               : QStringLiteral("Erorr:") + firstLine + codeText +
                                     QStringLiteral("\r\n\r\nFormat is not supported!\r\n\r\nTry to set a different Codec, FPS, Rate or the format himself.") +
                                     QString(17, QLatin1Char(' ')));
    }
}

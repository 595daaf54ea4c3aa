#include "jobs/BatchJob.h"
#include "settings/AppIdentity.h"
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
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <cmath>

Q_LOGGING_CATEGORY(lcJobs, "tarvelo.jobs")

namespace {
// Nearest whole number, halves to even.
int roundToWhole(double value)
{
    return int(std::nearbyint(value));
}

int wholeNumberOf(const QString &text)
{
    return roundToWhole(text.trimmed().toDouble());
}

// True when both paths name one existing file, through links and "..".
bool isSameFile(const QString &a, const QString &b)
{
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

QString timeLeftText(int seconds)
{
    return QStringLiteral("Time Left: ") + SecondsToTimeText(seconds);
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
    : QObject(parent), m_engine(engine), m_rows(rows), m_actions(actions)
{
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &BatchJob::Timer1_Timer);
    connect(&m_engine, &VideoEngine::ConvertProgress, this, &BatchJob::onProgress);
    connect(&m_engine, &VideoEngine::ConvertDone, this, &BatchJob::onDone);
    connect(&m_engine, &VideoEngine::ConvertError, this, &BatchJob::onError);
    connect(&m_engine, &VideoEngine::ConvertWarning, this, [this](const QString &text) {
        if (m_runActive)
            m_runWarning = text;
    });
}

int BatchJob::rowCount() const
{
    return m_rows.count();
}

QString BatchJob::LogLineText(const QString &text)
{
    return QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat) + QLatin1Char(':') + text;
}

QString BatchJob::CaptionText(const QString &jobBarText)
{
    return QStringLiteral("(") + jobBarText + QStringLiteral(") ") + appIdentity().title();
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

void BatchJob::start(const BatchJobSetup &setup)
{
    if (m_running)
        return;
    m_setup = setup;
    m_setup.DestinationFolder = WithSlash(m_setup.DestinationFolder);
    qCInfo(lcJobs).noquote() << m_setup.describe() << QStringLiteral("items=%1").arg(rowCount());

    JobFailed = false;
    AbortRequested = false;
    ErrorBoxShown = false;
    CurrentRow = 1;
    m_converted = m_skipped = m_failed = 0;
    m_warnings.clear();
    m_names.clear();
    m_running = true;
    // Runs of earlier jobs that were killed or cut off left their temporary files here.
    for (const QString &name : OutputFile::removeStale(m_setup.DestinationFolder))
        emit logLine(QStringLiteral(" - Removed the temporary file of an interrupted run: ") + name);
    emit totalCaption(QStringLiteral("Total (1/%1)").arg(rowCount()));
    emit runningChanged(true);
    emit errorLinkVisible(false);
    ApplyScenarioToEngine(m_setup.Settings, m_engine);
    emit currentBar(0, QStringLiteral("0 %"));
    emit jobBar(0, rowCount() * 100, QStringLiteral("0 %"));
    ConvertNextItem();
}

void BatchJob::ConvertNextItem()
{
    // Items that end without a run (skipped, cancelled, not opened) are handled here in
    // turn; a started run continues from the engine's events.
    while (m_running) {
        if (CurrentRow > rowCount() || AbortRequested) {
            endJob();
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
    m_runWarning.clear();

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
        PromptAnswer answer = PromptAnswer::Yes;
        if (m_setup.Overwrite == OverwriteRule::Ask)
            answer = prompts().ask(QStringLiteral("The file: \r\n") + destination +
                                       QStringLiteral("\r\nis already exists, overwrite it?"),
                                   PromptIcon::Information, PromptButtons::YesNoCancel, QString());
        else if (m_setup.Overwrite == OverwriteRule::Skip)
            answer = PromptAnswer::No;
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
    QString shownName = FileNameOfPath(item.Source);
    if (shownName.size() > 50)
        shownName = shownName.left(50) + QStringLiteral("...");
    emit currentCaption(QStringLiteral("Converting - ") + shownName);

    if (item.RangeAll == QLatin1String("0")) {
        if (!item.RangeStart.isEmpty()) {
            m_engine.run.RangeStart = wholeNumberOf(item.RangeStart);
            m_engine.run.RangeLength = wholeNumberOf(item.RangeLen);
        }
        if (!item.RangeMB.isEmpty())
            m_engine.run.RangeSizeMB = wholeNumberOf(item.RangeMB);
    }
    // The time left counts within the range: the engine reports positions in the source,
    // so a run that starts late would otherwise seem nearly done or barely begun.
    RangeStartSeconds = qMax(0, m_engine.run.RangeStart);
    RunSeconds = qMax(0, SourceSeconds - RangeStartSeconds);
    if (m_engine.run.RangeLength > 0 && (RunSeconds == 0 || m_engine.run.RangeLength < RunSeconds))
        RunSeconds = m_engine.run.RangeLength;
    m_engine.run.OverwriteOutput = true;
    m_engine.run.MetaTitle = ExpandTagText(item.TagTitle, naming);
    m_engine.run.MetaAuthor = ExpandTagText(item.TagAuth, naming);
    m_engine.run.MetaComment = ExpandTagText(item.TagComment, naming);

    m_runActive = true;
    DoneSeconds = 0;
    m_engine.PrepareConvert();
    emit logLine(QStringLiteral(" - Start convert..."));
    Timer1.start();
    ElapsedTicks = 1;
    // Nothing may follow: the engine may finish the run and the job inside this call.
    m_engine.StartConvert();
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
    emit itemEnded(CurrentRow, m_destination, ending, failure);
}

void BatchJob::finishItem(bool checkOutput)
{
    emit timeLeft(timeLeftText(0));
    // A row that reported an engine error keeps that error rather than reading "Done.".
    if (!m_runHadError)
        m_rows.DrowProgress(CurrentRow - 1, AbortRequested ? QStringLiteral("Aborted.") : QStringLiteral("Done."));
    Timer1.stop();

    QString failure = m_runHadError ? m_runError : QString();
    // After a requested abort the missing output is the user's doing, and after a refused
    // write the disk's: neither is a format failure.
    if (checkOutput && !AbortRequested && m_runErrorCode != ErrorWrite && m_engine.run.DestinationFile.isEmpty()) {
        const QString message = QStringLiteral("Cannot convert to selected format. Change the codec/rate/resolution etc..");
        emit errorLinkVisible(true);
        JobFailed = true;
        if (failure.isEmpty())
            failure = message;
        emit currentCaption(message);
        emit logLine(message);
    }
    if (!AbortRequested && !JobFailed)
        emit logLine(QStringLiteral(" - Success."));
    const ItemEnding ending = !failure.isEmpty() ? ItemEnding::Failed
                              : AbortRequested   ? ItemEnding::Aborted
                              : checkOutput      ? ItemEnding::Converted
                                                 : ItemEnding::Skipped;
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

void BatchJob::endJob()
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
        DoEndEvents(m_setup.EndEvents, m_setup.DestinationFolder, JobFailed, *m_actions);
    emit finished(AbortRequested);
}

bool BatchJob::askAbort()
{
    if (askQuestion(QStringLiteral("Abort operation?") + QString(33, QLatin1Char(' ')), PromptButtons::YesNo) !=
        PromptAnswer::Yes)
        return false;
    abort();
    return true;
}

void BatchJob::abort()
{
    if (!m_running || AbortRequested)
        return;
    AbortRequested = true;
    emit logLine(QStringLiteral("Aborted"));
    Timer1.stop();
    emit mainCaption(appIdentity().title());
    m_engine.AbortConvert();
}

void BatchJob::stopNow()
{
    if (!m_running)
        return;
    abort();
    // Waits for the run to end, which removes its temporary file.
    m_engine.ReleaseEngine();
}

void BatchJob::Timer1_Timer()
{
    if (!m_runActive)
        return;
    ++ElapsedTicks;
    int left = 0;
    if (DoneSeconds != 0)
        left = qMax(0, roundToWhole(double(ElapsedTicks) / DoneSeconds * (RunSeconds - DoneSeconds)));
    emit timeLeft(timeLeftText(left));
}

void BatchJob::onProgress(int percent, int position, double framesPerSecond)
{
    if (!m_runActive || AbortRequested || percent == 0)
        return;
    const int n = rowCount();
    DoneSeconds = qMax(0, position - RangeStartSeconds);
    emit fps(QStringLiteral("FPS:") + QString::number(framesPerSecond));
    emit currentBar(percent, QString::number(percent) + QStringLiteral(" %"));
    m_rows.DrowProgress(CurrentRow - 1, percent);
    const int jobValue = (CurrentRow - 1) * 100 + percent;
    const QString jobText = QString::number(roundToWhole(double(jobValue) / n)) + QStringLiteral(" %");
    emit jobBar(jobValue, n * 100, jobText);
    emit windowCaption(CaptionText(jobText));
    emit mainCaption(CaptionText(jobText));
}

void BatchJob::onDone()
{
    if (!m_runActive)
        return;
    m_runActive = false;
    finishItem(true);
    ConvertNextItem();
}

void BatchJob::onError(int code, const QString &text)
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
    m_rows.DrowProgress(CurrentRow - 1, writeError ? QStringLiteral("Write Error: ") + text.section(QStringLiteral(": "), -1) + codeText
                                                   : QStringLiteral("Conversion Error (") + QString::number(code) + QLatin1Char(')'));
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

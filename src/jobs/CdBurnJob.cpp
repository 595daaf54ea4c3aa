/*
 * Turns the job's rows into an audio CD in two stages. First, a BatchJob converts each row into a
 * 44100 Hz stereo WAV file inside a work folder made under the temp folder. Then AudioCdBurner
 * receives those files as tracks in row order and writes them to the chosen drive. The
 * conversions' itemEnded events fill the row-to-file map that the burn stage reads. The burner's
 * progress, stage, done and error signals become captions, bars and log lines only while m_burning
 * is set. Once conversions have started, each ending goes through end(), which deletes the work
 * folder, removes the journal and emits finished.
 */
#include "jobs/CdBurnJob.h"
#include "app/DestinationFolder.h"
#include "jobs/JobNaming.h"
#include "jobs/JobRows.h"
#include "platform/burner/AudioCdBurner.h"
#include "settings/AppPaths.h"
#include "support/FileHelpers.h"
#include "support/Prompt.h"
#include <QDebug>
#include <cmath>

namespace {
// A list is too big only when its length is strictly above this many minutes.
constexpr int DiscMinutes = 80;
// The name template that gives an item's name in lower case with ".wav" added.
const QString WavNameTemplate = QStringLiteral("[file_name].[source_extension].wav");

// The tray stands where the converter's end events open the destination folder.
class TrayEndActions final : public EndEventActions {
public:
    // Forwards every desktop event unchanged except openFolder, so the "open destination folder"
    // end event ejects the drive's tray instead of opening a folder.
    TrayEndActions(EndEventActions &desktop, AudioCdBurner &burner, int drive)
        : m_desktop(desktop), m_burner(burner), m_drive(drive) {}
    void playSound(const QString &file) override { m_desktop.playSound(file); }
    // The folder argument is ignored; the burner's answer is returned as the event's result, and
    // an empty text means the event ran.
    QString openFolder(const QString &) override { return m_burner.OpenTray(m_drive); }
    QString startNotice(const QString &commandLine) override { return m_desktop.startNotice(commandLine); }
    void showTurnOffCountdown(int seconds) override { m_desktop.showTurnOffCountdown(seconds); }
    QString notifyDesktop(const QString &summary, const QString &body, const QString &folder) override
    {
        return m_desktop.notifyDesktop(summary, body, folder);
    }

private:
    EndEventActions &m_desktop;
    AudioCdBurner &m_burner;
    int m_drive;
};
}

// The minute count is rounded with nearbyint, which in the default rounding mode takes halves to
// even, while tooBig compares the unrounded value. For example, 4830 seconds is 80.5 minutes: the
// bar shows 80, yet tooBig is true and the warning text replaces the size line.
CdDataSize CdDataSizeLine(qint64 totalSeconds, int items)
{
    const double minutes = totalSeconds / 60.0;
    CdDataSize line;
    line.minutes = int(std::nearbyint(minutes));
    line.tooBig = minutes > DiscMinutes;
    line.text = line.tooBig ? QStringLiteral("Data is to big (more then 80 min). Please remove some tracks.")
                            : QStringLiteral("Data Size: %1 files, %2 Min / %3 Min.").arg(items).arg(line.minutes).arg(DiscMinutes);
    return line;
}

QString CdSpeedText(int speed)
{
    // Integer division drops the fraction: 1764 gives "1764 KB/s (10x)", and 1800 also gives
    // "(10x)".
    return QStringLiteral("%1 KB/s (%2x)").arg(speed).arg(speed / 176);
}

QString CdCapacityText(qint64 bytes)
{
    // Traced: 736968000 bytes / 153535 = 4800, / 60 = 80, giving "80 Min"; the result is rounded,
    // not truncated.
    return QString::number(qint64(std::nearbyint(double(bytes) / 153535 / 60))) + QStringLiteral(" Min");
}

QString CdBurnerFolder()
{
    return WithSlash(ProposedDestination());
}

// The settings change only the fields set here; everything else keeps the Scenario defaults.
// Without a loudness, the three loudness fields stay untouched.
BatchJobSetup CdConversionSetup(const QString &tempFolder, const std::optional<ScenarioLoudness> &loudness)
{
    BatchJobSetup setup;
    setup.DestinationFolder = tempFolder;
    Scenario &s = setup.Settings;
    s.Prefix = WavNameTemplate;
    s.ConvertTo = QStringLiteral("WAV - Waveform Audio Format");
    s.VideoCodec = QStringLiteral("Empty");
    s.txtAudioSample = QStringLiteral("44100");
    s.AudioChannels = QStringLiteral("Stereo");
    if (loudness) {
        s.LoudnessLUFS = QString::number(loudness->target);
        s.TruePeakDBTP = QString::number(loudness->truePeak);
        // An album loudness is marked by "1"; an empty text leaves each track measured on its own.
        s.LoudnessAlbum = loudness->album ? QStringLiteral("1") : QString();
    }
    return setup;
}

CdBurnJob::CdBurnJob(VideoEngine &engine, JobRows &rows, AudioCdBurner &burner, EndEventActions *actions,
                     QObject *parent)
    : QObject(parent), m_rows(rows), m_burner(burner), m_actions(actions), m_conversions(engine, rows)
{
    // The lambda connected after this line records only items whose ending is Converted, so a
    // failed or skipped row has no entry. Later it is reported as "Cannot add" instead of being
    // burned.
    connect(&m_conversions, &BatchJob::finished, this, &CdBurnJob::onConversionsFinished);
    // The file each conversion wrote is its track: two items of one name from two folders
    // are two files, and two tracks.
    connect(&m_conversions, &BatchJob::itemEnded, this,
            [this](int row, const QString &destination, BatchJob::ItemEnding ending) {
                if (ending == BatchJob::ItemEnding::Converted)
                    m_trackFiles.insert(row, destination);
            });
    // Each burner handler below returns at once unless m_burning is set, so signals arriving after
    // endBurn change nothing.
    connect(&m_burner, &AudioCdBurner::BurnProgress, this, &CdBurnJob::onBurnProgress);
    connect(&m_burner, &AudioCdBurner::WritingTrack, this, [this] { onStage(QStringLiteral("Writing track...")); });
    connect(&m_burner, &AudioCdBurner::CachingTrack, this, [this] { onStage(QStringLiteral("Caching track...")); });
    connect(&m_burner, &AudioCdBurner::ClosingTrack, this, [this] { onStage(QStringLiteral("Closing track...")); });
    connect(&m_burner, &AudioCdBurner::ClosingSession, this, [this] { onStage(QStringLiteral("Closing session...")); });
    connect(&m_burner, &AudioCdBurner::BurnDone, this, &CdBurnJob::onBurnDone);
    connect(&m_burner, &AudioCdBurner::BurnError, this, &CdBurnJob::onBurnError);
}

// The slash is added before the folder is created, so m_tempFolder always ends in one. The result
// is true only when MakeFolderPath returns 0.
bool CdBurnJob::setTempFolder(const QString &folder)
{
    m_tempFolder = WithSlash(folder);
    return MakeFolderPath(m_tempFolder) == 0;
}

void CdBurnJob::choose(int drive, int speed)
{
    m_drive = drive;
    m_speed = speed;
}

bool CdBurnJob::isBusy() const
{
    return m_burning || m_conversions.isRunning();
}

// A call while converting or burning is ignored without any signal. Otherwise every path either
// starts the conversions or emits finished(false).
void CdBurnJob::start(const EndEventChoices &events, OverwriteRule overwrite)
{
    if (isBusy())
        return;
    m_events = events;
    // Clearing the map keeps a previous job's WAV paths out of this burn.
    m_trackFiles.clear();
    // What killed jobs left in the folder goes; folders of jobs still running stay.
    for (const QString &name : WorkArea::removeStale(m_tempFolder))
        emit logLine(QStringLiteral(" - Removed the work folder of an interrupted job: ") + name);
    QString error;
    // When the work folder cannot be made, the message is shown and finished(false) is emitted
    // directly, without end(). This is because there is neither a folder to delete nor a journal
    // written yet.
    if (!m_work.create(m_tempFolder, error)) {
        showMessage(error);
        emit finished(false);
        return;
    }
    if (m_journal) {
        JobJournalState state;
        state.JobKind = JobJournalState::Kind::Cd;
        state.DestinationFolder = m_tempFolder;
        state.Overwrite = overwrite;
        state.Drive = m_burner.DriveName(m_drive);
        state.Speed = m_speed;
        // Each row is journalled with Done false; rows count from 1 here, while JobRows::row takes
        // a 0-based index.
        for (int row = 1; row <= m_rows.count(); ++row) {
            state.Rows << m_rows.row(row - 1);
            state.Done << false;
        }
        // A journal that cannot be written only logs a warning; the job goes on without it.
        if (!m_journal->write(state))
            qWarning().noquote() << "cannot write the job journal" << m_journal->path();
    }
    // Conversions write into the work area's own folder, not into m_tempFolder, so removing the
    // work area takes every WAV with it.
    BatchJobSetup setup = CdConversionSetup(m_work.path(), m_loudness);
    setup.Overwrite = overwrite;
    m_conversions.start(setup);
}

void CdBurnJob::abort()
{
    // Only the active stage is stopped: the burner while writing, otherwise the conversions.
    if (m_burning)
        m_burner.StopBurn();
    else
        m_conversions.abort();
}

void CdBurnJob::onConversionsFinished(bool aborted)
{
    emit currentCaption(QStringLiteral("Ready."));
    if (aborted) {
        emit currentCaption(QStringLiteral("Aborted"));
        end(false);
        return;
    }
    // Old tracks are cleared first, and tracks are added by row number from 1 to count. The disc
    // therefore follows the list order, whatever order the conversions ended in.
    m_burner.ClearTracks();
    for (int row = 1; row <= m_rows.count(); ++row) {
        const QString path = m_trackFiles.value(row);
        QString warning;
        // A row whose conversion left no file and a row the burner refuses both get the same log
        // line. A track that is accepted with a warning is logged and signalled with its 1-based
        // row.
        if (path.isEmpty() || !m_burner.AddTrack(path, nullptr, &warning)) {
            emit logLine(QStringLiteral("Cannot add ") + m_rows.row(row - 1).ItemName);
        } else if (!warning.isEmpty()) {
            emit logLine(QStringLiteral(" - ") + m_rows.row(row - 1).ItemName + QStringLiteral(": ") + warning);
            emit trackWarning(row, warning);
        }
    }
    BurnDisk();
}

void CdBurnJob::BurnDisk()
{
    // When no track was accepted, the job ends unburned without touching the drive.
    if (m_burner.TrackCount() <= 0) {
        showMessage(QStringLiteral("Nothing to burn."));
        end(false);
        return;
    }
    // LastTrack starts at 0, so the first progress report naming track 1 updates the file caption.
    LastTrack = 0;
    m_burning = true;
    emit jobBar(0, m_burner.TrackCount(), QStringLiteral("0 %"));
    m_burner.BurnSetting = true;
    // burningChanged is sent before BurnTracks so the drive controls are disabled before the
    // burner can report anything.
    emit burningChanged(true);
    emit totalCaption(QStringLiteral("Burning... please wait."));
    m_burner.BurnTracks(m_speed, m_drive);
}

void CdBurnJob::onBurnProgress(int percent, int track)
{
    if (!m_burning)
        return;
    emit currentBar(percent, QString::number(percent) + QStringLiteral(" %"));
    // The caption uses LastTrack before it is updated. Traced: the first report of track 1 shows
    // "Files: 1/n" with a job bar of 0. A later report of track 2 shows "Files: 2/n" with a job
    // bar of 1.
    if (track != LastTrack) {
        emit currentCaption(QStringLiteral("Files: %1/%2").arg(LastTrack + 1).arg(m_rows.count()));
        LastTrack = track;
        // The job bar counts the tracks written so far.
        emit jobBar(track - 1, m_burner.TrackCount(), QString());
    }
}

void CdBurnJob::onStage(const QString &text)
{
    if (!m_burning)
        return;
    emit logLine(text);
    emit currentCaption(text);
}

// Clearing m_burning before end() makes isBusy false, which DeleteWavFiles needs before it removes
// the work folder.
void CdBurnJob::endBurn()
{
    m_burning = false;
    emit burningChanged(false);
    emit totalCaption(QStringLiteral("Ready."));
}

void CdBurnJob::onBurnDone()
{
    if (!m_burning)
        return;
    const int tracks = m_burner.TrackCount();
    emit jobBar(tracks, tracks, QStringLiteral("100 %"));
    emit currentBar(100, QStringLiteral("100 %"));
    emit logLine(QStringLiteral("Finished."));
    emit currentCaption(QStringLiteral("Finished."));
    // The tray is opened here in any case. With the open-folder event ticked, TrayEndActions calls
    // OpenTray again.
    m_burner.OpenTray(m_drive);
    endBurn();
    // End events are skipped when the conversions had an abort request or no actions were given.
    // Their outcome is the conversions' count, not the burn's.
    if (!m_conversions.abortRequested() && m_actions) {
        TrayEndActions actions(*m_actions, m_burner, m_drive);
        for (const QString &line : DoEndEvents(m_events, m_tempFolder, m_conversions.outcome(), actions))
            emit logLine(line);
    }
    end(true);
}

void CdBurnJob::onBurnError(int code, const QString &text)
{
    if (!m_burning)
        return;
    // Traced: code 5 and text "no disc" give "Error:no disc(5)".
    const QString line = QStringLiteral("Error:") + text + QStringLiteral("(") + QString::number(code) + QStringLiteral(")");
    emit logLine(line);
    emit currentCaption(line);
    endBurn();
    end(false);
}

// This is the single exit once the conversions have run. The WAV files go first, then the journal,
// so finished is emitted with the job's files already removed.
void CdBurnJob::end(bool burned)
{
    DeleteWavFiles();
    if (m_journal)
        m_journal->remove();
    emit finished(burned);
}

void CdBurnJob::DeleteWavFiles()
{
    // The folder is kept while converting or burning. A call from outside during a running job
    // does nothing.
    if (!isBusy())
        m_work.remove();
}

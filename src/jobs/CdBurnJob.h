#pragma once
#include "items/ItemRow.h"
#include "jobs/BatchJob.h"
#include "scenarios/ScenarioFiles.h"
#include "support/WorkArea.h"
#include <QMap>
#include <QObject>
#include <QString>

class AudioCdBurner;
class JobRows;
class VideoEngine;

// The data line of the burner window for a list of n items lasting totalSeconds.
struct CdDataSize {
    QString text;
    int minutes = 0;     // the bar's value
    bool tooBig = false; // red bar, bold text
};
CdDataSize CdDataSizeLine(qint64 totalSeconds, int items);
// A speed list entry: "1764 KB/s (10x)".
QString CdSpeedText(int speed);
// A disc capacity in bytes as minutes: "80 Min".
QString CdCapacityText(qint64 bytes);
// The burner's folder: the most recent of the path history, else the application home;
// it holds the job's work folder and the disc images.
QString CdBurnerFolder();
// The fixed engine settings of the conversions: 44100 Hz 16-bit stereo WAV, no video; with
// a loudness, the tracks' sound brought to it.
BatchJobSetup CdConversionSetup(const QString &tempFolder, const std::optional<ScenarioLoudness> &loudness = {});

// Converts every row into a WAV file in the temporary folder, then writes those files
// to the chosen drive as an audio CD. Free of windows: the burner window and the command
// line show what it reports.
class CdBurnJob : public QObject {
    Q_OBJECT
public:
    // Engine, rows and burner are not owned and must outlive the job. End-of-job events
    // run only when actions are given; their "destination folder" is the drive's tray.
    CdBurnJob(VideoEngine &engine, JobRows &rows, AudioCdBurner &burner, EndEventActions *actions = nullptr,
              QObject *parent = nullptr);

    // The folder the job's own work folder is made in (txtToPath); created on the spot.
    // False when it cannot be.
    bool setTempFolder(const QString &folder);
    // The work folder that holds the tracks' WAV files while the job runs; empty otherwise.
    QString TempFolder() const { return m_work.path(); }
    // The drive (1-based) and speed (KB/s) the burn will use.
    void choose(int drive, int speed);
    // The loudness the tracks are brought to before they are written (a disc is usually
    // given one gain, so its tracks keep their differences); none leaves them as they are.
    void setLoudness(const std::optional<ScenarioLoudness> &loudness) { m_loudness = loudness; }
    int drive() const { return m_drive; }

    // Keeps a journal of the job while it runs (its rows, drive, speed and folder), so that
    // an interrupted job is made again; removes it when the job ends. Not owned; must
    // outlive the job.
    void setJournal(const JobJournal *journal) { m_journal = journal; }
    // Converts, then burns. The end events are those ticked when the job starts.
    void start(const EndEventChoices &events, OverwriteRule overwrite = OverwriteRule::Ask);
    // Adds the rows' WAV files and starts the burn; "Nothing to burn." when none was taken.
    void BurnDisk();
    bool isBurning() const { return m_burning; }
    // Stops the conversions, or the write; finished follows.
    void abort();
    // Converting or burning: the window may not close.
    bool isBusy() const;
    BatchJob &conversions() { return m_conversions; }
    // Deletes the work folder with the rows' WAV files; the job does it when it ends.
    void DeleteWavFiles();

signals:
    void logLine(const QString &text);
    void currentCaption(const QString &text);
    void totalCaption(const QString &text);
    void currentBar(int percent, const QString &text);
    void jobBar(int value, int maximum, const QString &text);
    // A track was taken with a change the user should know of (row counts from 1).
    void trackWarning(int row, const QString &text);
    // A burn started or ended: the drive controls follow.
    void burningChanged(bool burning);
    // The conversions ended with nothing to burn, or a burn ended.
    void finished(bool burned);

private:
    void onConversionsFinished(bool aborted);
    void onBurnProgress(int percent, int track);
    void onStage(const QString &text);
    void onBurnDone();
    void onBurnError(int code, const QString &text);
    void endBurn();
    void end(bool burned);

    JobRows &m_rows;
    AudioCdBurner &m_burner;
    EndEventActions *m_actions;
    BatchJob m_conversions;
    QString m_tempFolder;
    WorkArea m_work;
    const JobJournal *m_journal = nullptr;
    QMap<int, QString> m_trackFiles; // row -> the WAV file its conversion wrote
    EndEventChoices m_events;
    int m_drive = 0;
    int m_speed = 0;
    std::optional<ScenarioLoudness> m_loudness;
    int LastTrack = 0;
    bool m_burning = false;
};

#pragma once
#include "platform/burner/BurnerDrive.h"
#include "support/Worker.h"
#include <QObject>
#include <QStringList>
#include <memory>
#include <vector>

// The CD burning component: a list of drives, a list of WAV tracks, and one write at a
// time on a worker thread whose reports come back as signals on the owner's thread.
// Drives are addressed by their 1-based place in the list.
class AudioCdBurner : public QObject {
    Q_OBJECT
public:
    // The speed BurnTracks takes for the drive's highest.
    static constexpr int HighestSpeed = 65535;
    enum ErrorCode { NoDrive = 1, NotWritable = 4, DoesNotFit = 5 };

    explicit AudioCdBurner(std::vector<std::unique_ptr<BurnerDrive>> drives, QObject *parent = nullptr);
    // Stops a write that still runs (only when the application goes away) and waits for it.
    ~AudioCdBurner() override;

    // The machine's drives over libburn, then the disc image drive writing into
    // imageFolder. The scan runs off the UI thread.
    static std::unique_ptr<AudioCdBurner> ForThisMachine(const QString &imageFolder);
    // Why the list holds no real drive; empty when it does.
    QString MissingDriveReason() const { return m_missingDriveReason; }
    void setMissingDriveReason(const QString &reason) { m_missingDriveReason = reason; }

    int DriveCount() const { return int(m_drives.size()); }
    QString DriveName(int index) const;
    // Reads the medium of a drive again, off the UI thread.
    void RefreshDrive(int drive);
    int SpeedCount(int drive) const;
    int SpeedAt(int drive, int index) const;
    qint64 DiscSize(int drive) const;
    qint64 DiscCapacity(int drive) const;
    QString DiscState(int drive) const;
    QString DriveFolder(int drive) const;
    // Empty when the tray moved, else why not; the medium is read again after it.
    QString OpenTray(int drive);
    QString CloseTray(int drive);

    void ClearTracks();
    // False, with the reason in why, for a file that is not 44100 Hz 16-bit stereo PCM.
    // A track shorter than a disc's shortest is taken and made up to it with silence;
    // warning then says so.
    bool AddTrack(const QString &path, QString *why = nullptr, QString *warning = nullptr);
    int TrackCount() const { return int(m_tracks.size()); }
    const QVector<CdAudioTrack> &tracks() const { return m_tracks; }

    // Set before every burn; the writes of this component are always real.
    bool BurnSetting = false;
    // Starts writing the track list; the events follow, BurnDone or BurnError last. A list
    // that does not fit the disc, or a disc that cannot be written, is refused with
    // BurnError before anything is written.
    void BurnTracks(int speed, int drive);
    bool isBurning() const { return m_writer.busy(); }
    // Lets the drives go; waits for a write that still runs.
    void ReleaseBurner();
    // Asks a write that runs to stop; its BurnError follows.
    void StopBurn() { m_writer.requestStop(); }

    BurnerDrive *drive(int drive) const;

signals:
    void BurnProgress(int Percent, int Track);
    void WritingTrack();
    void CachingTrack();
    void ClosingTrack();
    void ClosingSession();
    void BurnDone();
    void BurnError(int Code, const QString &Text);

private:
    class Reporter;
    QString moveTray(int drive, QString (BurnerDrive::*move)());
    void failLater(int code, const QString &text);
    void finishWrite(const BurnerDrive::Failure &failure);

    std::vector<std::unique_ptr<BurnerDrive>> m_drives;
    QVector<CdAudioTrack> m_tracks;
    QString m_missingDriveReason;
    Worker m_writer{this};
};

/*
 * Drives and a track list for burning audio CDs. Drive queries run directly on the calling thread.
 * Short blocking operations (the drive scan, a medium refresh, a tray move) run on a temporary
 * Worker that is waited on while events are processed. A write runs on the long-lived m_writer: it
 * copies the tracks and calls the drive's write with a Reporter that drops repeated reports and
 * posts them back as signals, then posts finishWrite, which emits BurnDone or BurnError. Refusals
 * that happen before any writing go through failLater, so like write results they always arrive
 * after BurnTracks has returned.
 */
#include "platform/burner/AudioCdBurner.h"
#include "platform/burner/DiscImageDrive.h"
#include "platform/burner/LibburnDrive.h"
#include <QDebug>

// Turns a drive's reports into the component's events, each stage and each percent once,
// posted to the owner's thread in the order they came.
class AudioCdBurner::Reporter final : public BurnerDrive::Reporter {
public:
    Reporter(AudioCdBurner *owner, std::stop_token stop) : m_owner(owner), m_stop(std::move(stop)) {}

    void stage(BurnerDrive::Stage stage, int track) override
    {
        // Repeats of the same stage for the same track are dropped. The starting track of -1 lets
        // the first report through, because tracks count from 1.
        if (stage == m_stage && track == m_stageTrack)
            return;
        m_stage = stage;
        m_stageTrack = track;
        // Only the stage is captured; the stage signals carry no track number.
        m_owner->m_writer.post([owner = m_owner, stage] {
            switch (stage) {
            case BurnerDrive::Stage::CachingTrack: emit owner->CachingTrack(); break;
            case BurnerDrive::Stage::WritingTrack: emit owner->WritingTrack(); break;
            case BurnerDrive::Stage::ClosingTrack: emit owner->ClosingTrack(); break;
            case BurnerDrive::Stage::ClosingSession: emit owner->ClosingSession(); break;
            }
        });
    }
    void progress(int percent, int track) override
    {
        // Out-of-range values are clamped, so 105 becomes 100. A report equal to the last one
        // (same percent and track) is then dropped, and the starting -1 makes sure the first
        // report always passes.
        percent = qBound(0, percent, 100);
        if (percent == m_percent && track == m_track)
            return;
        m_percent = percent;
        m_track = track;
        m_owner->m_writer.post([owner = m_owner, percent, track] { emit owner->BurnProgress(percent, track); });
    }
    bool stopping() const override { return m_stop.stop_requested(); }

private:
    AudioCdBurner *m_owner;
    std::stop_token m_stop;
    BurnerDrive::Stage m_stage = BurnerDrive::Stage::ClosingSession;
    int m_stageTrack = -1;
    int m_percent = -1;
    int m_track = -1;
};

AudioCdBurner::AudioCdBurner(std::vector<std::unique_ptr<BurnerDrive>> drives, QObject *parent)
    : QObject(parent), m_drives(std::move(drives))
{
}

AudioCdBurner::~AudioCdBurner()
{
    // A running write is asked to stop before ReleaseBurner waits for it, so destruction does not
    // sit through a whole burn.
    m_writer.requestStop();
    ReleaseBurner();
}

std::unique_ptr<AudioCdBurner> AudioCdBurner::ForThisMachine(const QString &imageFolder)
{
    LibburnScan scan;
    Worker scanner(nullptr);
    scanner.start([&scan](std::stop_token) { scan = ScanLibburnDrives(); },
                  [&scan](const QString &what) { scan.whyNone = QStringLiteral("The drive scan failed: ") + what; });
    scanner.waitProcessingEvents();
    // The disc image drive is appended after the scanned drives, so it always has the highest
    // index and this burner always has at least one drive.
    scan.drives.push_back(std::make_unique<DiscImageDrive>(imageFolder));
    auto burner = std::make_unique<AudioCdBurner>(std::move(scan.drives));
    burner->setMissingDriveReason(scan.whyNone);
    return burner;
}

BurnerDrive *AudioCdBurner::drive(int drive) const
{
    // Indexes are 1-based: 1 maps to m_drives[0], and 0 or anything above DriveCount() gives null.
    return drive >= 1 && drive <= DriveCount() ? m_drives[drive - 1].get() : nullptr;
}

QString AudioCdBurner::DriveName(int index) const
{
    const BurnerDrive *d = drive(index);
    return d ? d->name() : QString();
}

void AudioCdBurner::RefreshDrive(int index)
{
    BurnerDrive *d = drive(index);
    // Refused while a write runs, because the writer thread is using the drives.
    if (!d || isBurning())
        return;
    Worker reader(nullptr);
    reader.start([d](std::stop_token) { d->refresh(); },
                 [](const QString &what) { qWarning().noquote() << "Reading the disc failed:" << what; });
    reader.waitProcessingEvents();
}

int AudioCdBurner::SpeedCount(int index) const
{
    const BurnerDrive *d = drive(index);
    return d ? int(d->speeds().size()) : 0;
}

int AudioCdBurner::SpeedAt(int index, int speed) const
{
    const BurnerDrive *d = drive(index);
    // The speed index is 1-based; QList::value returns 0 for an index out of range.
    return d ? d->speeds().value(speed - 1) : 0;
}

qint64 AudioCdBurner::DiscSize(int index) const
{
    const BurnerDrive *d = drive(index);
    return d ? d->discSize() : 0;
}

qint64 AudioCdBurner::DiscCapacity(int index) const
{
    const BurnerDrive *d = drive(index);
    return d ? d->discCapacity() : 0;
}

QString AudioCdBurner::DiscState(int index) const
{
    const BurnerDrive *d = drive(index);
    return d ? d->discState() : QStringLiteral("No drive.");
}

QString AudioCdBurner::DriveFolder(int index) const
{
    const BurnerDrive *d = drive(index);
    return d ? d->folder() : QString();
}

QString AudioCdBurner::OpenTray(int index)
{
    return moveTray(index, &BurnerDrive::openTray);
}

QString AudioCdBurner::CloseTray(int index)
{
    return moveTray(index, &BurnerDrive::closeTray);
}

// Shared by OpenTray and CloseTray through a member-function pointer. On the worker thread the
// medium is read again after the move, and a worker failure's message becomes the returned reason.
// A busy burner also answers "No drive.".
QString AudioCdBurner::moveTray(int index, QString (BurnerDrive::*move)())
{
    BurnerDrive *d = drive(index);
    if (!d || isBurning())
        return QStringLiteral("No drive.");
    QString why;
    Worker mover(nullptr);
    mover.start(
        [d, move, &why](std::stop_token) {
            why = (d->*move)();
            d->refresh();
        },
        [&why](const QString &what) { why = what; });
    mover.waitProcessingEvents();
    return why;
}

void AudioCdBurner::ClearTracks()
{
    m_tracks.clear();
}

bool AudioCdBurner::AddTrack(const QString &path, QString *why, QString *warning)
{
    const std::optional<CdAudioTrack> track = ReadCdAudioTrack(path, why);
    if (!track)
        return false;
    if (warning)
        *warning = track->madeUpToShortest()
                       ? QStringLiteral("the track lasts %1 s; silence makes it up to %2 s, the shortest a CD track may be")
                             .arg(double(track->dataBytes) / (CdSectorBytes * CdSectorsPerSecond), 0, 'f', 2)
                             .arg(CdMinTrackSectors / CdSectorsPerSecond)
                       : QString();
    m_tracks.append(*track);
    return true;
}

void AudioCdBurner::failLater(int code, const QString &text)
{
    // Queued, so the error reaches handlers only after BurnTracks returns, just as a real write's
    // result does.
    QMetaObject::invokeMethod(this, [this, code, text] { emit BurnError(code, text); }, Qt::QueuedConnection);
}

void AudioCdBurner::BurnTracks(int speed, int index)
{
    // A second call while a write runs is ignored and emits nothing.
    if (isBurning())
        return;
    BurnerDrive *d = drive(index);
    if (!d || m_tracks.isEmpty()) {
        // An empty track list is reported with the NoDrive code too, with its own text.
        failLater(NoDrive, d ? QStringLiteral("No track to write.") : QStringLiteral("No drive."));
        return;
    }
    if (const QString state = d->discState(); !state.isEmpty()) {
        failLater(NotWritable, state);
        return;
    }
    const qint64 needed = SessionDiscSectors(m_tracks);
    // Capacity is counted in 2048-byte data blocks and compared with the session's sector count.
    const qint64 holds = d->discCapacity() / CdDataBlockBytes;
    if (needed > holds) {
        const auto minutes = [](qint64 sectors) {
            // Rounds up to whole seconds, so a count just past 4500 seconds shows as 75 min 1 s.
            const qint64 seconds = (sectors + CdSectorsPerSecond - 1) / CdSectorsPerSecond;
            return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60);
        };
        failLater(DoesNotFit, QStringLiteral("The tracks need %1 but the disc holds %2.").arg(minutes(needed), minutes(holds)));
        return;
    }
    // HighestSpeed becomes 0, which the drive takes as its fastest speed.
    const int driveSpeed = speed == HighestSpeed ? 0 : speed;
    m_writer.start(
        [this, d, driveSpeed, tracks = m_tracks](std::stop_token stop) {
            Reporter reporter(this, stop);
            const BurnerDrive::Failure failure = d->write(tracks, driveSpeed, reporter);
            // The result is posted back so finishWrite and its signals run on the owner's thread.
            m_writer.post([this, failure] { finishWrite(failure); });
        },
        [this](const QString &what) { finishWrite({NotWritable, QStringLiteral("Writing broke off: ") + what}); });
}

void AudioCdBurner::finishWrite(const BurnerDrive::Failure &failure)
{
    // Waits for the worker to finish before emitting, so the write is fully done when BurnDone or
    // BurnError handlers run.
    m_writer.wait();
    if (failure.failed())
        emit BurnError(failure.code, failure.text);
    else
        emit BurnDone();
}

void AudioCdBurner::ReleaseBurner()
{
    // Waits first so no drive is destroyed while a write is still using it.
    m_writer.wait();
    // Real drives stay locked while libburn holds them.
    m_drives.clear();
}

/*
 * Exposes the optical drives that libburn finds as BurnerDrive objects that report disc state,
 * speeds and capacity, move the tray and burn audio tracks session-at-once. ScanLibburnDrives
 * starts libburn once per process and gives each drive a shared Library. Destroying the Library
 * frees the drive array and shuts libburn down, so the library lives as long as any drive. Each
 * operation grabs the drive, does its work and releases it. write builds libburn disc, session and
 * track objects from the CdAudioTrack list, prechecks them, then polls the drive status to report
 * progress and pass on a stop request. Error texts are read back from libburn's message queue.
 */
#include "platform/burner/LibburnDrive.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <mutex>

#include <libburn/libburn.h>
// The header puts its declarations into this namespace when compiled as C++.
using namespace burn;

namespace {
// libburn keeps one state per process: it is set up by the first scan and given back
// when the last drive object goes.
class Library {
public:
    // Runs when the last shared holder lets go. The infos array must outlive every drive, because
    // each drive keeps a pointer into it.
    ~Library()
    {
        if (infos)
            burn_drive_info_free(infos);
        burn_finish();
    }
    burn_drive_info *infos = nullptr;
    unsigned count = 0;
};

// The first queued message of severity FAILURE or worse; libburn's words for a failure.
QString takeMessage(const QString &fallback, int *code = nullptr)
{
    // Drains every queued message of FAILURE severity or worse but keeps only the first text and
    // code, so older failures do not show up in a later call.
    char text[BURN_MSGS_MESSAGE_LEN] = {};
    char severity[80] = {};
    int errorCode = 0, osErrno = 0;
    QString first;
    while (burn_msgs_obtain(const_cast<char *>("FAILURE"), &errorCode, text, &osErrno, severity) > 0) {
        if (first.isEmpty()) {
            first = QString::fromLocal8Bit(text).trimmed();
            if (code)
                *code = errorCode;
        }
    }
    return first.isEmpty() ? fallback : first;
}

class LibburnDrive final : public BurnerDrive {
public:
    // info points into the Library's drive array, which m_library keeps alive.
    LibburnDrive(std::shared_ptr<Library> library, burn_drive_info *info) : m_library(std::move(library)), m_info(info)
    {
        char adr[BURN_DRIVE_ADR_LEN] = {};
        burn_drive_d_get_adr(info->drive, adr);
        m_address = QString::fromLocal8Bit(adr);
        m_name = QStringLiteral("%1 %2 %3")
                     .arg(m_address, QString::fromLatin1(info->vendor).trimmed(), QString::fromLatin1(info->product).trimmed());
        // Reads the disc state at construction, so a fresh drive already has its state, speeds and
        // capacity.
        refresh();
    }

    QString name() const override { return m_name; }
    QString folder() const override { return mountPoint(); }
    QList<int> speeds() const override { return m_speeds; }
    qint64 discSize() const override { return m_capacity / (1024 * 1024); }
    qint64 discCapacity() const override { return m_capacity; }
    QString discState() const override { return m_state; }

    void refresh() override
    {
        m_speeds.clear();
        m_capacity = 0;
        // Grabbed without loading the tray. A failed grab leaves the speeds empty and the capacity
        // 0, and only sets the state text.
        if (!burn_drive_grab(m_info->drive, 0)) {
            m_state = takeMessage(QStringLiteral("The drive is busy or cannot be opened."));
            return;
        }
        burn_disc_status status = burn_disc_get_status(m_info->drive);
        QElapsedTimer clock;
        clock.start();
        // Polls every 100 ms for up to 5 s while the disc is unready; after that, stateText
        // reports the drive as not ready.
        while (status == BURN_DISC_UNREADY && clock.elapsed() < 5000) {
            QThread::msleep(100);
            status = burn_disc_get_status(m_info->drive);
        }
        int profile = 0;
        char profileName[80] = {};
        burn_disc_get_profile(m_info->drive, &profile, profileName);
        // In the MMC profile numbering, 0x09 and 0x0a are CD-R and CD-RW; a blank disc with any
        // other profile is refused by stateText.
        const bool cdWritable = profile == 0x09 || profile == 0x0a;
        m_state = stateText(status, cdWritable);
        burn_speed_descriptor *list = nullptr;
        // Keeps each positive write speed once, then sorts the list ascending for speeds().
        if (burn_drive_get_speedlist(m_info->drive, &list) > 0) {
            for (burn_speed_descriptor *s = list; s; s = s->next)
                if (s->write_speed > 0 && !m_speeds.contains(s->write_speed))
                    m_speeds.append(s->write_speed);
            burn_drive_free_speedlist(&list);
        }
        std::sort(m_speeds.begin(), m_speeds.end());
        // Capacity is read only for a blank disc; every other state leaves it at 0.
        if (status == BURN_DISC_BLANK)
            m_capacity = burn_disc_available_space(m_info->drive, nullptr);
        burn_drive_release(m_info->drive, 0);
    }

    QString openTray() override { return moveTray(0, 1); }
    QString closeTray() override { return moveTray(1, 0); }

    Failure write(const QVector<CdAudioTrack> &tracks, int speed, Reporter &reporter) override
    {
        burn_drive *d = m_info->drive;
        // Grabbed with load 1, so an open tray is pulled in. The failure carries libburn's error
        // code, or 1 when there is none.
        if (!burn_drive_grab(d, 1)) {
            int code = 0;
            const QString text = takeMessage(QStringLiteral("The drive cannot be opened."), &code);
            return {code ? code : 1, text};
        }
        burn_write_opts *opts = burn_write_opts_new(d);
        // Session-at-once with underrun protection. The speed set next is the write speed, with
        // the read speed left at 0.
        burn_write_opts_set_write_type(opts, BURN_WRITE_SAO, BURN_BLOCK_SAO);
        burn_write_opts_set_underrun_proof(opts, 1);
        burn_drive_set_speed(d, 0, speed);
        burn_disc *disc = burn_disc_create();
        burn_session *session = burn_session_create();
        burn_disc_add_session(disc, session, BURN_POS_END);
        bool sourcesOk = true;
        for (int i = 0; i < tracks.size(); ++i) {
            const CdAudioTrack &track = tracks[i];
            burn_track *t = burn_track_create();
            // Samples stay little-endian as in the WAV file; the silence after them fills the
            // last sector and makes a short track up to the shortest a disc takes.
            burn_track_define_data(t, 0, int(track.silenceBytes()), 1, BURN_AUDIO);
            // Only later tracks get a pregap, of 150 sectors, which is the layout runWrite's
            // progress figures assume.
            if (i > 0)
                burn_track_set_pregap_size(t, CdPregapSectors, 0);
            burn_source *file = burn_file_source_new(QFile::encodeName(track.path).constData(), nullptr);
            // The offset source narrows the file to the PCM range ReadCdAudioTrack found, skipping
            // the WAV headers. A null file source gives a null pcm, which marks the sources bad.
            burn_source *pcm = file ? burn_offst_source_new(file, nullptr, track.dataOffset, track.dataBytes, 0) : nullptr;
            sourcesOk = sourcesOk && pcm && burn_track_set_source(t, pcm) == BURN_SOURCE_OK;
            // libburn sources and tracks are reference counted, so these frees drop only this
            // function's hold once the track, and then the session, have taken theirs.
            if (pcm)
                burn_source_free(pcm);
            if (file)
                burn_source_free(file);
            burn_session_add_track(session, t, BURN_POS_END);
            burn_track_free(t);
        }

        // A default Failure means success; code 2 marks problems found before anything is written.
        Failure failure;
        char reasons[BURN_REASONS_LEN] = {};
        if (!sourcesOk) {
            failure = {2, QStringLiteral("A track file cannot be read.")};
        } else if (burn_precheck_write(opts, disc, reasons, 1) <= 0) {
            failure = {2, QString::fromLocal8Bit(reasons).trimmed()};
        } else {
            runWrite(opts, disc, tracks, reporter);
            // The outcome is asked for only after runWrite has seen the drive go idle.
            if (!burn_drive_wrote_well(d)) {
                int code = 0;
                const QString text = takeMessage(QStringLiteral("The disc was not written."), &code);
                failure = {code ? code : 1, text};
            }
        }
        // Freed and released on every path, so refresh or the tray calls can grab the drive again.
        burn_disc_free(disc);
        burn_write_opts_free(opts);
        burn_drive_release(d, 0);
        return failure;
    }

private:
    static QString stateText(burn_disc_status status, bool cdWritable)
    {
        switch (status) {
        case BURN_DISC_BLANK:
            return cdWritable ? QString() : QStringLiteral("The disc is not a CD-R or CD-RW.");
        case BURN_DISC_EMPTY: return QStringLiteral("No disc in the drive.");
        case BURN_DISC_APPENDABLE:
        case BURN_DISC_FULL: return QStringLiteral("The disc is not blank.");
        case BURN_DISC_UNREADY: return QStringLiteral("The drive is not ready.");
        default: return QStringLiteral("The disc cannot be written.");
        }
    }

    // A grab with load 1 closes the tray and a release with eject 1 opens it, so each direction is
    // one grab followed by one release.
    QString moveTray(int load, int eject)
    {
        if (!burn_drive_grab(m_info->drive, load))
            return takeMessage(QStringLiteral("The drive cannot be opened."));
        burn_drive_release(m_info->drive, eject);
        return QString();
    }

    void runWrite(burn_write_opts *opts, burn_disc *disc, const QVector<CdAudioTrack> &tracks, Reporter &reporter)
    {
        burn_drive *d = m_info->drive;
        const QVector<CdTrackPlace> places = LayOutSession(tracks);
        // Progress counts sectors from the start of the first track, as LayOutSession lays them
        // out; the total is at least 1 to avoid dividing by zero.
        const qint64 total = qMax<qint64>(1, places.last().start + places.last().sectors);
        burn_disc_write(opts, disc);
        // burn_disc_write returns at once and the write runs on its own. The idle-ending loop
        // below starts only after the status leaves SPAWNING.
        while (burn_drive_get_status(d, nullptr) == BURN_DRIVE_SPAWNING)
            QThread::msleep(50);
        burn_progress p{};
        burn_drive_status status;
        bool cancelled = false;
        while ((status = burn_drive_get_status(d, &p)) != BURN_DRIVE_IDLE) {
            // p.track counts from 0; the value is clamped into 1..track count before it indexes
            // places.
            const int track = qBound(1, p.track + 1, int(tracks.size()));
            switch (status) {
            case BURN_DRIVE_WRITING_LEADIN:
            case BURN_DRIVE_WRITING_PREGAP: reporter.stage(Stage::CachingTrack, track); break;
            case BURN_DRIVE_WRITING: {
                reporter.stage(Stage::WritingTrack, track);
                // In the layout with a second track starting at 450 and a total of 950, being 120
                // sectors into that track reports (450+120)*100/950 = 60 percent.
                const qint64 inTrack = p.sectors > 0 ? qMin<qint64>(p.sector, p.sectors) : 0;
                reporter.progress(int((places[track - 1].start + inTrack) * 100 / total), track);
                break;
            }
            case BURN_DRIVE_CLOSING_TRACK: reporter.stage(Stage::ClosingTrack, track); break;
            case BURN_DRIVE_WRITING_LEADOUT:
            case BURN_DRIVE_CLOSING_SESSION: reporter.stage(Stage::ClosingSession, int(tracks.size())); break;
            default: break;
            }
            // A stop request cancels the burn only once; polling continues until the drive reports
            // idle.
            if (reporter.stopping() && !cancelled) {
                burn_drive_cancel(d);
                cancelled = true;
            }
            QThread::msleep(200);
        }
    }

    // Where the disc in this drive is mounted, if it is.
    QString mountPoint() const
    {
        // Each mount line starts with the device and the mount point. Both device paths are made
        // canonical so a symlinked name matches its target, and an escaped space in the mount
        // point is turned back into a space.
        QFile mounts(QStringLiteral("/proc/self/mounts"));
        if (!mounts.open(QIODevice::ReadOnly))
            return QString();
        const QString device = QFileInfo(m_address).canonicalFilePath();
        for (const QByteArray &line : mounts.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() > 1 && QFileInfo(QString::fromLocal8Bit(fields[0])).canonicalFilePath() == device)
                return QString::fromLocal8Bit(fields[1]).replace(QStringLiteral("\\040"), QStringLiteral(" "));
        }
        return QString();
    }

    // Shared with every drive from the same scan; it keeps libburn and the drive array alive.
    std::shared_ptr<Library> m_library;
    burn_drive_info *m_info;
    QString m_address, m_name, m_state;
    QList<int> m_speeds;
    qint64 m_capacity = 0;
};
}

LibburnScan ScanLibburnDrives(int timeoutMs)
{
    LibburnScan scan;
    // libburn holds one set of scanned drives per process; a second burner window
    // finds them taken until the first one lets them go.
    static std::mutex guard;
    static std::weak_ptr<Library> current;
    // The mutex makes the check and the claim of current one step across threads. A live weak
    // pointer means drives from an earlier scan still exist.
    const std::lock_guard lock(guard);
    if (!current.expired()) {
        scan.whyNone = QStringLiteral("The CD writers are in use by another window.");
        return scan;
    }
    if (!burn_initialize()) {
        scan.whyNone = QStringLiteral("The CD writing library cannot be started.");
        return scan;
    }
    // Messages wait in libburn's queue for takeMessage; nothing goes to the terminal.
    burn_msgs_set_severities(const_cast<char *>("ALL"), const_cast<char *>("NEVER"), const_cast<char *>("tarvelo: "));
    auto library = std::make_shared<Library>();
    // Claimed before scanning so a concurrent call is refused. If this call ends without drives,
    // library is destroyed on return, libburn is finished and current expires again.
    current = library;
    QElapsedTimer clock;
    clock.start();
    int result = 0;
    // Retries every 100 ms while the scan returns 0, until timeoutMs has passed; a result of 0 or
    // less then ends the scan with libburn's message.
    while ((result = burn_drive_scan(&library->infos, &library->count)) == 0 && clock.elapsed() < timeoutMs)
        QThread::msleep(100);
    if (result <= 0) {
        scan.whyNone = takeMessage(QStringLiteral("No drive found: the scan did not finish."));
        return scan;
    }
    // Each drive gets its own shared hold on library and a pointer into its infos array.
    for (unsigned i = 0; i < library->count; ++i)
        scan.drives.push_back(std::make_unique<LibburnDrive>(library, &library->infos[i]));
    if (scan.drives.empty()) {
        // A drive that exists but cannot be opened is a matter of permission.
        const QStringList devices = QDir(QStringLiteral("/dev")).entryList({QStringLiteral("sr*")}, QDir::System);
        scan.whyNone = devices.isEmpty()
                           ? QStringLiteral("No CD writer found.")
                           : QStringLiteral("No permission to use /dev/%1 (join the group that owns it, often \"cdrom\").")
                                 .arg(devices.first());
    }
    return scan;
}

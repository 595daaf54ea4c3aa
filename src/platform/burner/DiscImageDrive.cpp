/*
 * Writes a session as one BIN file of raw 2352-byte audio sectors plus a CUE sheet naming it,
 * pacing the write to a chosen speed and reporting stages and percent through the Reporter. write
 * lays the tracks out with LayOutSession, then streams each later track's zero pregap, the track's
 * PCM and its tail silence into an OutputFile. It commits that file and only then writes and
 * commits the matching cue; if the cue fails, the committed BIN is removed.
 */
#include "platform/burner/DiscImageDrive.h"
#include "settings/AppPaths.h"
#include "support/OutputFile.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {
// The code carried by every failure this drive returns.
constexpr int FailedWrite = 3;
constexpr qint64 ChunkSectors = 64;

// Holds a write to the pace of the chosen speed (KB/s, 1000 bytes to the KB).
class Pacer {
public:
    explicit Pacer(int speed) : m_speed(speed) { m_clock.start(); }
    // Sleeps until elapsed time catches up with the bytes written. bytesDone / speed is in
    // milliseconds because speed counts 1000-byte units per second, so 1,764,000 bytes at speed
    // 1764 are due at 1000 ms. A speed of 0 or less writes unpaced, and sleeps of at most 20 ms
    // keep a stop request answered quickly.
    void wait(qint64 bytesDone, const BurnerDrive::Reporter &reporter) const
    {
        if (m_speed <= 0)
            return;
        const qint64 due = bytesDone / m_speed; // ms
        while (m_clock.elapsed() < due && !reporter.stopping())
            QThread::msleep(qMin<qint64>(20, due - m_clock.elapsed()));
    }

private:
    int m_speed;
    QElapsedTimer m_clock;
};
}

DiscImageDrive::DiscImageDrive(QString folder) : m_folder(WithSlash(std::move(folder))) {}

void DiscImageDrive::setFolder(const QString &folder)
{
    m_folder = WithSlash(folder);
}

QString DiscImageDrive::discState() const
{
    // cleanPath drops the trailing slash so QFileInfo examines the folder itself. A folder that
    // does not exist yet passes, since write creates it.
    const QFileInfo info(QDir::cleanPath(m_folder));
    if (info.exists() && (!info.isDir() || !info.isWritable()))
        return QStringLiteral("The folder ") + m_folder + QStringLiteral(" cannot be written.");
    return QString();
}

QString DiscImageDrive::freeBaseName() const
{
    // A base counts as taken if either its .bin or its .cue exists, so candidates run audiocd,
    // audiocd-2, audiocd-3 and so on.
    const auto taken = [this](const QString &base) {
        return QFileInfo::exists(m_folder + base + QStringLiteral(".bin")) ||
               QFileInfo::exists(m_folder + base + QStringLiteral(".cue"));
    };
    QString base = QStringLiteral("audiocd");
    for (int n = 2; taken(base); ++n)
        base = QStringLiteral("audiocd-%1").arg(n);
    return base;
}

QString DiscImageDrive::CueSheetText(const QString &binName, const QVector<CdAudioTrack> &tracks)
{
    const QString crlf = QStringLiteral("\r\n");
    QString text = QStringLiteral("FILE \"%1\" BINARY").arg(binName) + crlf;
    const QVector<CdTrackPlace> places = LayOutSession(tracks);
    for (int i = 0; i < places.size(); ++i) {
        text += QStringLiteral("  TRACK %1 AUDIO").arg(i + 1, 2, 10, QLatin1Char('0')) + crlf;
        // Only later tracks carry a pregap in the image. A second track with pregap 300 and start
        // 450 gets INDEX 00 00:04:00 and INDEX 01 00:06:00, while the first track gets INDEX 01
        // 00:00:00 alone.
        if (places[i].pregap != places[i].start)
            text += QStringLiteral("    INDEX 00 ") + MsfText(places[i].pregap) + crlf;
        text += QStringLiteral("    INDEX 01 ") + MsfText(places[i].start) + crlf;
    }
    return text;
}

BurnerDrive::Failure DiscImageDrive::write(const QVector<CdAudioTrack> &tracks, int speed, Reporter &reporter)
{
    if (!QDir().mkpath(m_folder))
        return {FailedWrite, QStringLiteral("The folder ") + m_folder + QStringLiteral(" cannot be created.")};
    // Images that killed burns were writing are found by their lock and removed.
    OutputFile::removeStale(m_folder);
    // The image takes its name only once it is whole; a file that appears under that name
    // meanwhile (another burn into the folder) is kept, and the image takes the next name.
    OutputFile image(m_folder + freeBaseName() + QStringLiteral(".bin"));
    QString createError;
    if (image.create(createError) != 0)
        return Failure{FailedWrite, createError};
    QFile bin(image.path());
    const auto fail = [](const QString &text) { return Failure{FailedWrite, text}; };
    if (!bin.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(bin.fileName() + QStringLiteral(": ") + bin.errorString());

    const QVector<CdTrackPlace> places = LayOutSession(tracks);
    // Counts the bytes the BIN will hold, without the first track's pregap. It is at least 1 so
    // the percent division never divides by zero.
    const qint64 totalBytes = qMax<qint64>(1, (places.last().start + places.last().sectors) * CdSectorBytes);
    const Pacer pacer(speed);
    qint64 done = 0;
    // Writes one block, adds it to done, reports the percent and paces. Returns false on a short
    // write or once a stop is requested, which ends the write.
    const auto put = [&](const QByteArray &bytes, int track) {
        if (bin.write(bytes) != bytes.size())
            return false;
        done += bytes.size();
        reporter.progress(int(done * 100 / totalBytes), track);
        pacer.wait(done, reporter);
        return !reporter.stopping();
    };
    // A stop is reported as a stop rather than as the file's last error text.
    const auto failText = [&](const QString &path) {
        return reporter.stopping() ? QStringLiteral("Writing was stopped.") : path + QStringLiteral(": ") + bin.errorString();
    };

    for (int i = 0; i < tracks.size(); ++i) {
        const int number = i + 1;
        reporter.stage(Stage::CachingTrack, number);
        // Writes the 150 zero sectors of a later track's pregap, matching where LayOutSession puts
        // them.
        if (places[i].pregap != places[i].start && !put(QByteArray(CdPregapSectors * CdSectorBytes, '\0'), number))
            return fail(failText(bin.fileName()));
        reporter.stage(Stage::WritingTrack, number);
        QFile source(tracks[i].path);
        if (!source.open(QIODevice::ReadOnly) || !source.seek(tracks[i].dataOffset))
            return fail(tracks[i].path + QStringLiteral(": ") + source.errorString());
        qint64 left = tracks[i].dataBytes;
        while (left > 0) {
            // Reads 64 sectors (150528 bytes) at a time, so a track is never held whole in memory.
            const QByteArray chunk = source.read(qMin(left, ChunkSectors * CdSectorBytes));
            if (chunk.isEmpty())
                return fail(tracks[i].path + QStringLiteral(": the file ended early"));
            left -= chunk.size();
            if (!put(chunk, number))
                return fail(failText(bin.fileName()));
        }
        // Zero bytes fill the last sector, and they also make a track shorter than 4 seconds up to
        // 300 sectors.
        if (tracks[i].silenceBytes() > 0 && !put(QByteArray(tracks[i].silenceBytes(), '\0'), number))
            return fail(failText(bin.fileName()));
        reporter.stage(Stage::ClosingTrack, number);
    }
    reporter.stage(Stage::ClosingSession, int(tracks.size()));
    if (!bin.flush())
        return fail(failText(bin.fileName()));
    bin.close();

    QString commitError;
    if (image.commit(commitError) != 0)
        return fail(commitError);
    const QString binPath = image.destination();
    const QFileInfo binInfo(binPath);
    OutputFile cue(binInfo.path() + QLatin1Char('/') + binInfo.completeBaseName() + QStringLiteral(".cue"), {}, false);
    const QByteArray cueText = CueSheetText(binInfo.fileName(), tracks).toUtf8();
    QString cueError;
    QFile cueFile;
    // Each step runs only if the one before it succeeded; the comma expression names the file
    // before opening it. The cue takes the committed BIN's base name, so the pair matches even
    // when commit chose another name.
    if (cue.create(cueError) != 0 || !(cueFile.setFileName(cue.path()), cueFile.open(QIODevice::WriteOnly)) ||
        cueFile.write(cueText) != cueText.size() || !cueFile.flush() || cue.commit(cueError) != 0) {
        // A BIN left without its cue is removed, so a failed write leaves no half pair behind.
        QFile::remove(binPath);
        return fail(cueError.isEmpty() ? cue.path() + QStringLiteral(": ") + cueFile.errorString() : cueError);
    }
    // Set only after both files are committed.
    m_lastImage = binPath;
    return {};
}

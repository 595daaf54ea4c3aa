/*
 * Reads a WAV file's chunks to find 44100 Hz 16-bit stereo PCM and its byte range, lays a list of
 * such tracks out as disc sectors with pregaps, and formats sector counts as minutes, seconds and
 * frames. ReadCdAudioTrack produces the CdAudioTrack values that LayOutSession and
 * SessionDiscSectors place, and MsfText prints those places.
 */
#include "platform/burner/CdAudio.h"
#include <QFile>
#include <QtEndian>

namespace {
constexpr quint16 WaveFormatPcm = 1;
constexpr quint16 WaveFormatExtensible = 0xFFFE;

// Sets the reason only when the caller passed somewhere to put it, so each failure path is a
// single return.
std::optional<CdAudioTrack> refuse(QString *why, const QString &text)
{
    if (why)
        *why = text;
    return std::nullopt;
}
}

std::optional<CdAudioTrack> ReadCdAudioTrack(const QString &path, QString *why)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(why, file.errorString());
    const QByteArray riff = file.read(12);
    if (riff.size() < 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE")
        return refuse(why, QStringLiteral("not a WAV file"));

    bool formatSeen = false;
    // Walks chunk headers (a 4-byte id, then a 4-byte little-endian size) until the data chunk is
    // found; any other id is skipped by the seek at the end of the loop.
    while (true) {
        const QByteArray header = file.read(8);
        if (header.size() < 8)
            return refuse(why, QStringLiteral("no audio data"));
        const QByteArray id = header.left(4);
        const qint64 size = qFromLittleEndian<quint32>(header.constData() + 4);
        const qint64 body = file.pos();
        if (id == "fmt ") {
            // Reads at most 40 bytes, the size of an extensible header. The 16 bytes checked next
            // hold the tag at offset 0, the channels at 2, the rate at 4 and the bits per sample
            // at 14.
            const QByteArray fmt = file.read(qMin<qint64>(size, 40));
            if (fmt.size() < 16)
                return refuse(why, QStringLiteral("damaged format chunk"));
            quint16 tag = qFromLittleEndian<quint16>(fmt.constData());
            // An extensible header names the real format in its sub-format GUID.
            if (tag == WaveFormatExtensible && fmt.size() >= 26)
                tag = qFromLittleEndian<quint16>(fmt.constData() + 24);
            const quint16 channels = qFromLittleEndian<quint16>(fmt.constData() + 2);
            const quint32 rate = qFromLittleEndian<quint32>(fmt.constData() + 4);
            const quint16 bits = qFromLittleEndian<quint16>(fmt.constData() + 14);
            if (tag != WaveFormatPcm || channels != 2 || rate != CdSampleRate || bits != 16)
                return refuse(why, QStringLiteral("not 44100 Hz 16-bit stereo PCM (%1 Hz, %2 bit, %3 channels)")
                                       .arg(rate).arg(bits).arg(channels));
            formatSeen = true;
        } else if (id == "data") {
            if (!formatSeen)
                return refuse(why, QStringLiteral("audio data before its format"));
            // A writer that could not seek back leaves the size open: the rest of the file.
            const qint64 rest = file.size() - body;
            // A size of 0, a size of all ones, or a size running past the file's end takes the
            // rest of the file instead. With 1003 bytes left, for example, the track gets 1003,
            // which is cut to 1000 so that it holds only whole 4-byte stereo samples.
            const qint64 bytes = (size == 0 || size == 0xFFFFFFFF || size > rest) ? rest : size;
            return CdAudioTrack{path, body, bytes - bytes % 4};
        }
        // Chunks are padded to an even size.
        if (!file.seek(body + size + (size & 1)))
            return refuse(why, QStringLiteral("no audio data"));
    }
}

// Places the tracks back to back. The first starts at sector 0, and each later one starts
// CdPregapSectors after the previous track ends. Tracks of 300 and 500 sectors give {0,0,300} and
// {300,450,500}.
QVector<CdTrackPlace> LayOutSession(const QVector<CdAudioTrack> &tracks)
{
    QVector<CdTrackPlace> places;
    qint64 next = 0;
    for (const CdAudioTrack &track : tracks) {
        CdTrackPlace place;
        place.pregap = next;
        place.start = places.isEmpty() ? next : next + CdPregapSectors;
        place.sectors = track.sectors();
        next = place.start + place.sectors;
        places.append(place);
    }
    return places;
}

qint64 SessionDiscSectors(const QVector<CdAudioTrack> &tracks)
{
    const QVector<CdTrackPlace> places = LayOutSession(tracks);
    // Adds the first track's pregap, which lies before sector 0. For the layout above that is 150
    // + 450 + 500 = 1100 sectors; an empty list gives 0.
    return places.isEmpty() ? 0 : CdPregapSectors + places.last().start + places.last().sectors;
}

QString MsfText(qint64 sectors)
{
    // 1100 sectors gives 14 s and 50 frames, shown as "00:14:50"; minutes are never wrapped into
    // hours.
    const qint64 frames = sectors % CdSectorsPerSecond;
    const qint64 seconds = sectors / CdSectorsPerSecond;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'))
        .arg(frames, 2, 10, QLatin1Char('0'));
}

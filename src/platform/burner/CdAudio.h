#pragma once
#include <QString>
#include <QVector>
#include <optional>

// Red Book audio: what a disc holds and how a session of tracks lies on it.
inline constexpr int CdSectorBytes = 2352;
inline constexpr int CdSectorsPerSecond = 75;
inline constexpr int CdPregapSectors = 2 * CdSectorsPerSecond;
// Drives state a disc's capacity in 2048-byte data blocks, one block per sector.
inline constexpr int CdDataBlockBytes = 2048;
// The one format a disc plays: 44100 Hz, 16-bit little-endian, two channels.
inline constexpr int CdSampleRate = 44100;
// The shortest track the disc format allows, 4 seconds; disc writers refuse shorter ones.
inline constexpr int CdMinTrackSectors = 4 * CdSectorsPerSecond;

// The PCM of one WAV file as a disc track.
struct CdAudioTrack {
    QString path;
    qint64 dataOffset = 0; // the first PCM byte in the file
    qint64 dataBytes = 0;

    // Silence follows the PCM to the end of its last sector, and makes a track shorter
    // than the format's shortest up to it.
    qint64 sectors() const { return qMax<qint64>(CdMinTrackSectors, (dataBytes + CdSectorBytes - 1) / CdSectorBytes); }
    qint64 silenceBytes() const { return sectors() * CdSectorBytes - dataBytes; }
    bool madeUpToShortest() const { return dataBytes < qint64(CdMinTrackSectors) * CdSectorBytes; }
};

// Reads a WAV file's chunks. The track when it holds 44100 Hz 16-bit stereo PCM, else
// nothing, with the reason in why.
std::optional<CdAudioTrack> ReadCdAudioTrack(const QString &path, QString *why = nullptr);

// Where a track lies in a session, in sectors from the start of the first track. Every
// track but the first has its 2 s pregap of silence right before it; the first track's
// pregap lies before the session's sector 0, where every disc has it.
struct CdTrackPlace {
    qint64 pregap = 0; // first sector of the pregap (equals start for the first track)
    qint64 start = 0;
    qint64 sectors = 0;
};
QVector<CdTrackPlace> LayOutSession(const QVector<CdAudioTrack> &tracks);
// The sectors a session takes on a disc, the first track's pregap included.
qint64 SessionDiscSectors(const QVector<CdAudioTrack> &tracks);

// A sector count as "mm:ss:ff", 75 frames to the second.
QString MsfText(qint64 sectors);

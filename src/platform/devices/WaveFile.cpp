/*
 * Writes and reads the 46-byte PCM wave header. WaveWriter writes the header with zero sizes, then
 * after every block rewrites the RIFF and data sizes in place and seeks back to the end, so the
 * file on disk describes the samples it holds; a short write truncates back to the last counted
 * size. readWaveFileInfo walks the chunks up to data, accepts only PCM with nonzero rates, and
 * falls back to the file's length when the data size is zero.
 */
#include "platform/devices/WaveFile.h"
#include <QDataStream>
#include <QFileInfo>

namespace {
// RIFF id, fmt chunk of 18 bytes (the format with its extra size), data chunk id and size.
constexpr qint64 HeaderBytes = 12 + 8 + 18 + 8;
// The RIFF size sits at byte 4 and holds the file length less 8, that is 38 plus the data bytes.
constexpr qint64 RiffSizeAt = 4;
// Byte 42, the last four bytes of the header.
constexpr qint64 DataSizeAt = HeaderBytes - 4;
}

WaveFormat WaveFormat::pcm(int bitsPerSample, int samplesPerSec, int channels)
{
    WaveFormat f;
    f.channels = quint16(channels);
    f.samplesPerSec = quint32(samplesPerSec);
    f.bitsPerSample = quint16(bitsPerSample);
    // Rounded up to whole bytes: stereo 16-bit gives 4, mono 8-bit gives 1, stereo 12-bit gives
    // (24 + 7) / 8 = 3.
    f.blockAlign = quint16((channels * bitsPerSample + 7) / 8);
    f.avgBytesPerSec = f.samplesPerSec * f.blockAlign;
    return f;
}

bool WaveWriter::open(const QString &path, const WaveFormat &format)
{
    m_file.close();
    m_file.setFileName(path);
    m_dataBytes = 0;
    // Unbuffered, so a failed write is known at once and for exactly what it lost.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return false;
    QDataStream out(&m_file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(HeaderBytes - 8);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(18) << format.formatTag << format.channels << format.samplesPerSec << format.avgBytesPerSec
        << format.blockAlign << format.bitsPerSample << format.extraSize;
    out.writeRawData("data", 4);
    out << quint32(0);
    return out.status() == QDataStream::Ok && m_file.flush();
}

bool WaveWriter::write(const char *data, qint64 bytes)
{
    if (!m_file.isOpen())
        return false;
    if (m_file.write(data, bytes) != bytes) {
        // A full disk can take part of a block: the file is cut back to the samples
        // its header counts, so it stays a complete wave file.
        m_file.resize(HeaderBytes + m_dataBytes);
        return false;
    }
    m_dataBytes += bytes;
    return writeSizes();
}

bool WaveWriter::writeSizes()
{
    const qint64 end = m_file.pos();
    QDataStream out(&m_file);
    out.setByteOrder(QDataStream::LittleEndian);
    // The comma expressions keep the stream writes inside the chain, so a failed seek skips the
    // writes after it; after 8820 data bytes the sizes become 8858 and 8820.
    const bool ok = m_file.seek(RiffSizeAt) && (out << quint32(HeaderBytes - 8 + m_dataBytes), true)
                    && m_file.seek(DataSizeAt) && (out << quint32(m_dataBytes), true) && m_file.seek(end)
                    && out.status() == QDataStream::Ok;
    return ok && m_file.flush();
}

void WaveWriter::close() { m_file.close(); }

bool readWaveFileInfo(const QString &path, WaveFileInfo &info)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDataStream in(&file);
    in.setByteOrder(QDataStream::LittleEndian);
    char id[4];
    quint32 size = 0;
    if (in.readRawData(id, 4) != 4 || QByteArray(id, 4) != "RIFF")
        return false;
    in >> size;
    if (in.readRawData(id, 4) != 4 || QByteArray(id, 4) != "WAVE")
        return false;
    bool haveFormat = false;
    WaveFileInfo result;
    while (in.readRawData(id, 4) == 4) {
        in >> size;
        if (in.status() != QDataStream::Ok)
            return false;
        const QByteArray chunk(id, 4);
        // Chunks are padded to an even length: a 17-byte chunk ends 18 bytes on.
        const qint64 next = file.pos() + size + (size & 1);
        if (chunk == "fmt ") {
            WaveFormat &f = result.format;
            in >> f.formatTag >> f.channels >> f.samplesPerSec >> f.avgBytesPerSec >> f.blockAlign >> f.bitsPerSample;
            f.extraSize = 0;
            // The extra-size field is read only when the fmt chunk is long enough to hold it.
            if (size >= 18)
                in >> f.extraSize;
            haveFormat = in.status() == QDataStream::Ok;
        } else if (chunk == "data") {
            result.dataOffset = file.pos();
            // A header written before its sizes were known claims nothing; the file's end tells.
            result.dataBytes = qMin<qint64>(size ? size : file.size(), file.size() - result.dataOffset);
            break;
        }
        if (!file.seek(next))
            return false;
    }
    // Only format tag 1 (PCM) is accepted; both rates must be nonzero because lengthSeconds and
    // playback divide by them.
    if (!haveFormat || result.dataOffset == 0 || result.format.formatTag != 1 || result.format.avgBytesPerSec == 0
        || result.format.blockAlign == 0)
        return false;
    const QFileInfo fi(path);
    result.fileName = fi.fileName();
    result.filePath = fi.absolutePath();
    // Truncated: 441000 bytes at 176400 bytes/s give 2 seconds.
    result.lengthSeconds = int(result.dataBytes / result.format.avgBytesPerSec);
    info = result;
    return true;
}

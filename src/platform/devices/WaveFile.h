#pragma once
#include <QFile>
#include <QString>

// The recording format, as the standard PCM wave header stores it.
struct WaveFormat {
    quint16 formatTag = 1;
    quint16 channels = 2;
    quint32 samplesPerSec = 44100;
    quint32 avgBytesPerSec = 176400;
    quint16 blockAlign = 4;
    quint16 bitsPerSample = 16;
    quint16 extraSize = 0;

    // The PCM format of these choices, with the derived fields filled.
    static WaveFormat pcm(int bitsPerSample, int samplesPerSec, int channels);
    bool operator==(const WaveFormat &) const = default;
};

// What a wave file holds, read from its header.
struct WaveFileInfo {
    WaveFormat format;
    QString fileName;
    QString filePath;
    qint64 dataOffset = 0;
    qint64 dataBytes = 0;
    int lengthSeconds = 0;
};
// Reads the header of a PCM wave file; false when it is not one.
bool readWaveFileInfo(const QString &path, WaveFileInfo &info);

// Writes a PCM wave file. The sizes in the header are brought up to date after every
// block, so the file is complete whenever the writer stops, by plan or not.
class WaveWriter {
public:
    // False with the reason in errorString() when the file cannot be created.
    bool open(const QString &path, const WaveFormat &format);
    bool write(const char *data, qint64 bytes);
    void close();
    qint64 dataBytes() const { return m_dataBytes; }
    QString errorString() const { return m_file.errorString(); }

private:
    bool writeSizes();

    QFile m_file;
    qint64 m_dataBytes = 0;
};

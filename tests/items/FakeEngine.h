#pragma once
#include "platform/engine/VideoEngine.h"
#include <QFileInfo>
#include <QSet>
#include <QStringList>

// Probes by name: files listed in `refuse` fail to open; names containing "audio" have
// no video stream. Records every probe.
class FakeEngine final : public VideoEngine {
public:
    QSet<QString> refuse;
    QStringList probed;

    int OpenSource(const QString &path) override
    {
        probed << path;
        if (refuse.contains(path))
            return 1;
        info = SourceInfo{};
        if (!QFileInfo(path).fileName().contains(QLatin1String("audio"))) {
            info.InfoVideoCodec = QStringLiteral("h264");
            info.InfoVideoResolution = QStringLiteral("160x120");
            info.InfoVideoFPS = QStringLiteral("25");
            info.InfoVideoBitrate = QStringLiteral("200 kb/s");
        }
        info.InfoAudioCodec = QStringLiteral("aac");
        info.InfoAudioSample = QStringLiteral("44100 Hz");
        info.InfoAudioBitrate = QStringLiteral("128 kb/s");
        info.InfoAudioChannels = 2;
        info.InfoDurationSeconds = 2;
        info.InfoDurationText = QStringLiteral("0:00:02");
        return 0;
    }
    void PrepareConvert() override {}
    void StartConvert() override {}
    void AbortConvert() override {}
    void ReleaseEngine() override {}
};

// A small file with some bytes in it.
inline QString makeFile(const QString &path, int bytes = 16)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(QByteArray(bytes, 'x'));
    return path;
}

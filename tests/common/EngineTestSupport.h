#pragma once
// Shared by the media tests: clips made with the ffmpeg program, files read back with
// libavformat, and one run of the engine waited for with its events recorded.
#include "platform/engine/FFmpegVideoEngine.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

extern "C" {
#include <libavformat/avformat.h>
}

namespace enginetest {

// A clip from lavfi sources; extra arguments choose codecs and the container.
inline bool makeClip(const QString &path, const QStringList &inputsAndCodecs)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-y"} + inputsAndCodecs + QStringList{path});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

inline const QStringList avSource{"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25", "-f", "lavfi", "-i",
                                  "sine=frequency=440:sample_rate=44100", "-t", "2", "-ac", "2"};

struct Probed {
    bool ok = false;
    QString format, video, audio;
    int width = 0, height = 0, sampleRate = 0, channels = 0;
    int videoProfile = FF_PROFILE_UNKNOWN;
    double duration = 0, fps = 0;
    QMap<QString, QString> tags;
};

inline Probed probeFile(const QString &path)
{
    Probed p;
    AVFormatContext *ctx = nullptr;
    if (avformat_open_input(&ctx, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return p;
    if (avformat_find_stream_info(ctx, nullptr) >= 0) {
        p.ok = true;
        p.format = QString::fromLatin1(ctx->iformat->name);
        for (unsigned i = 0; i < ctx->nb_streams; ++i) {
            const AVCodecParameters *par = ctx->streams[i]->codecpar;
            if (par->codec_type == AVMEDIA_TYPE_VIDEO && p.video.isEmpty()) {
                p.video = QString::fromLatin1(avcodec_get_name(par->codec_id));
                p.width = par->width;
                p.height = par->height;
                p.videoProfile = par->profile;
                p.fps = av_q2d(ctx->streams[i]->avg_frame_rate.num ? ctx->streams[i]->avg_frame_rate : ctx->streams[i]->r_frame_rate);
            } else if (par->codec_type == AVMEDIA_TYPE_AUDIO && p.audio.isEmpty()) {
                p.audio = QString::fromLatin1(avcodec_get_name(par->codec_id));
                p.sampleRate = par->sample_rate;
                p.channels = par->ch_layout.nb_channels;
            }
        }
        if (ctx->duration > 0)
            p.duration = double(ctx->duration) / AV_TIME_BASE;
        // Some containers (Ogg) keep their tags per stream.
        const AVDictionary *tags = av_dict_count(ctx->metadata) || !ctx->nb_streams ? ctx->metadata : ctx->streams[0]->metadata;
        const AVDictionaryEntry *e = nullptr;
        while ((e = av_dict_get(tags, "", e, AV_DICT_IGNORE_SUFFIX)))
            p.tags.insert(QString::fromUtf8(e->key).toLower(), QString::fromUtf8(e->value));
    }
    avformat_close_input(&ctx);
    return p;
}

struct RunResult {
    QStringList events; // "progress", "error", "done" in the order they came
    int errorCode = 0;
    QString errorText;
    int lastPercent = 0;
    bool finished = false;
};

// Connects, starts a run of the settings and waits for ConvertDone. Runs the owner's event
// loop meanwhile.
inline RunResult runEngine(FFmpegVideoEngine &engine, const RunSettings &settings, int timeoutMs = 60000,
                           const std::function<void()> &afterStart = {})
{
    RunResult r;
    QList<QMetaObject::Connection> links;
    links << QObject::connect(&engine, &VideoEngine::ConvertProgress, [&](int percent, int, double) {
        if (r.events.isEmpty() || r.events.last() != QLatin1String("progress"))
            r.events << QStringLiteral("progress");
        r.lastPercent = percent;
    });
    links << QObject::connect(&engine, &VideoEngine::ConvertError, [&](int code, const QString &text) {
        r.events << QStringLiteral("error");
        r.errorCode = code;
        r.errorText = text;
    });
    QSignalSpy done(&engine, &VideoEngine::ConvertDone);
    links << QObject::connect(&engine, &VideoEngine::ConvertDone, [&] { r.events << QStringLiteral("done"); });
    engine.start(settings);
    if (afterStart)
        afterStart();
    r.finished = done.wait(timeoutMs);
    // Nothing may follow ConvertDone.
    QTest::qWait(50);
    for (const auto &l : links)
        QObject::disconnect(l);
    return r;
}

// Sets up a run as the job windows do: choices, open, source, destination.
inline bool prepare(FFmpegVideoEngine &engine, RunSettings &settings, const QString &source, const QString &destination,
                    int format, int videoCodec = 1, int audioCodec = 1)
{
    settings.choices[int(EngineChoice::OutputFormat)] = format;
    settings.choices[int(EngineChoice::VideoCodec)] = videoCodec;
    settings.choices[int(EngineChoice::AudioCodec)] = audioCodec;
    const bool opened = engine.openSource(source) == 0;
    settings.run.SourceFile = source;
    settings.run.DestinationFile = destination;
    settings.run.OverwriteOutput = true;
    return opened;
}

// A list choice as the scenario editor makes it: a preset fills the numbers it stands for.
inline void choose(const VideoEngine &engine, RunSettings &settings, EngineChoice which, int position)
{
    settings.choices[int(which)] = position;
    engine.fillPresetNumbers(which, position, settings.numbers);
}

// A folder of that name in dir, made when missing.
inline QString folderIn(const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    QDir().mkpath(path);
    return path;
}

// Files left in a folder besides the expected ones (temporary run files included).
inline QStringList strayFiles(const QString &folder, const QStringList &expected)
{
    QStringList found = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : expected)
        found.removeAll(name);
    return found;
}

} // namespace enginetest

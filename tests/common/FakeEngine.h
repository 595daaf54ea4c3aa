#pragma once
#include "platform/engine/VideoEngine.h"
#include "support/TextHelpers.h"
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>

// Stands in for the converter engine in every test that needs no real media.
// Probing goes by name: paths in `unopenable` fail to open; names containing "audio"
// have no video stream. Every call is recorded, and every run's settings. By default each
// run writes its destination and reports 50 % and 100 % before ConvertDone; a test can
// script a run or drive it by hand.
class FakeEngine final : public VideoEngine {
public:
    QStringList calls;
    QList<RunSettings> started; // each run's settings, as start was given them
    QSet<QString> unopenable;
    QString openErrorText = QStringLiteral("Invalid data found when processing input"); // what they fail with
    int durationSeconds = 2;
    // What every preset stands for, whichever entry is chosen: a rate preset fills the
    // rates of its kind, a frame rate or sample preset its rate.
    EngineNumbers presetNumbers = [] {
        EngineNumbers numbers;
        numbers.VideoBitrate = 999;
        return numbers;
    }();
    std::function<void(FakeEngine &)> onStart = [](FakeEngine &e) { e.finishWithOutput(); };
    // Makes the engines of the runs beside this one's; unset, a job runs one item at a time.
    std::function<std::unique_ptr<VideoEngine>()> another;
    // What measuring the loudness finds, by source path; a path not listed has no sound.
    QMap<QString, LoudnessMeasure> loudness;

    // The paths probed so far, in order.
    QStringList probed() const
    {
        static const QString prefix = QStringLiteral("openSource ");
        QStringList paths;
        for (const QString &call : calls)
            if (call.startsWith(prefix))
                paths << call.mid(prefix.size());
        return paths;
    }

    // The run data of the run started last.
    const EngineRunData &lastRun() const { return started.last().run; }
    // The run in work wrote nothing after all.
    void clearWrittenFile() { m_writtenFile.clear(); }

    void fillPresetNumbers(EngineChoice which, int, EngineNumbers &numbers) const override
    {
        const EngineNumbers &p = presetNumbers;
        switch (which) {
        case EngineChoice::VideoRatePreset:
            numbers.VideoBitrate = p.VideoBitrate;
            numbers.VideoMinRate = p.VideoMinRate;
            numbers.VideoMaxRate = p.VideoMaxRate;
            numbers.VideoBufferSize = p.VideoBufferSize;
            numbers.VideoQMin = p.VideoQMin;
            numbers.VideoQMax = p.VideoQMax;
            break;
        case EngineChoice::VideoFPSPreset: numbers.VideoFrameRate = p.VideoFrameRate; break;
        case EngineChoice::AudioRatePreset: numbers.AudioBitrate = p.AudioBitrate; break;
        case EngineChoice::AudioSamplePreset: numbers.AudioSampleRate = p.AudioSampleRate; break;
        default: break;
        }
    }
    int openSource(const QString &path) override
    {
        calls << QStringLiteral("openSource ") + path;
        if (unopenable.contains(path)) {
            m_info = SourceInfo{};
            m_info.ErrorText = openErrorText;
            return 3;
        }
        SourceInfo &info = m_info;
        info = SourceInfo{};
        if (!QFileInfo(path).fileName().contains(QLatin1String("audio")))
            info.facts.video = VideoStreamFacts{QStringLiteral("h264"), 160, 120, 25, 200000};
        info.facts.audio = AudioStreamFacts{QStringLiteral("aac"), 44100, 2, 128000};
        info.facts.durationSeconds = durationSeconds;
        return 0;
    }
    // Until the run says otherwise, it wrote its destination.
    void start(const RunSettings &settings) override
    {
        calls << QStringLiteral("start");
        started << settings;
        m_writtenFile = settings.run.DestinationFile;
        onStart(*this);
    }
    void abort() override { calls << QStringLiteral("abort"); }
    void pause() override { calls << QStringLiteral("pause"); }
    void resume() override { calls << QStringLiteral("resume"); }
    void release() override {}
    std::optional<LoudnessMeasure> measureLoudness(const RunSettings &settings, const std::atomic<bool> *,
                                                   QString *) const override
    {
        const auto found = loudness.constFind(settings.run.SourceFile);
        return found == loudness.cend() ? std::nullopt : std::optional(*found);
    }
    std::unique_ptr<VideoEngine> makeAnother() const override { return another ? another() : nullptr; }

    void finishWithOutput()
    {
        QFile f(lastRun().DestinationFile);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write("converted");
        emit ConvertProgress(50, durationSeconds / 2, 25.0);
        emit ConvertProgress(100, durationSeconds, 25.0);
        emit ConvertDone();
    }
    void finishWithError(int code, const QString &text)
    {
        emit ConvertError(code, text);
        m_writtenFile.clear();
        emit ConvertDone();
    }
};

// A small file with some bytes in it.
inline QString makeFile(const QString &path, int bytes = 16)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(QByteArray(bytes, 'x'));
    return path;
}

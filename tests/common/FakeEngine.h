#pragma once
#include "platform/engine/VideoEngine.h"
#include "support/TextHelpers.h"
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>

// Stands in for the converter engine in every test that needs no real media.
// Probing goes by name: paths in `unopenable` fail to open; names containing "audio"
// have no video stream. Every call is recorded. By default each run writes its
// destination and reports 50 % and 100 % before ConvertDone; a test can script a run
// or drive it by hand.
class FakeEngine final : public VideoEngine {
public:
    QStringList calls;
    QList<EngineRunData> runs; // the run data as StartConvert saw it
    QSet<QString> unopenable;
    int durationSeconds = 2;
    // Stands for a preset that fills a number when chosen.
    int presetVideoBitrate = 999;
    std::function<void(FakeEngine &)> onStart = [](FakeEngine &e) { e.finishWithOutput(); };
    // Makes the engines of the runs beside this one's; unset, a job runs one item at a time.
    std::function<std::unique_ptr<VideoEngine>()> another;

    // The paths probed so far, in order.
    QStringList probed() const
    {
        static const QString prefix = QStringLiteral("OpenSource ");
        QStringList paths;
        for (const QString &call : calls)
            if (call.startsWith(prefix))
                paths << call.mid(prefix.size());
        return paths;
    }

    void setChoice(EngineChoice which, int position) override
    {
        calls << QStringLiteral("choice %1=%2").arg(int(which)).arg(position);
        if (which == EngineChoice::VideoRatePreset)
            numbers.VideoBitrate = presetVideoBitrate;
        VideoEngine::setChoice(which, position);
    }
    int OpenSource(const QString &path) override
    {
        calls << QStringLiteral("OpenSource ") + path;
        run.RangeStart = run.RangeLength = run.RangeSizeMB = 0;
        if (unopenable.contains(path))
            return 3;
        info = SourceInfo{};
        if (!QFileInfo(path).fileName().contains(QLatin1String("audio")))
            info.facts.video = VideoStreamFacts{QStringLiteral("h264"), 160, 120, 25, 200000};
        info.facts.audio = AudioStreamFacts{QStringLiteral("aac"), 44100, 2, 128000};
        info.facts.durationSeconds = durationSeconds;
        return 0;
    }
    void PrepareConvert() override { calls << QStringLiteral("PrepareConvert"); }
    void StartConvert() override
    {
        calls << QStringLiteral("StartConvert");
        runs << run;
        onStart(*this);
    }
    void AbortConvert() override { calls << QStringLiteral("AbortConvert"); }
    void ReleaseEngine() override {}
    std::unique_ptr<VideoEngine> makeAnother() const override { return another ? another() : nullptr; }

    void finishWithOutput()
    {
        QFile f(run.DestinationFile);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write("converted");
        emit ConvertProgress(50, durationSeconds / 2, 25.0);
        emit ConvertProgress(100, durationSeconds, 25.0);
        emit ConvertDone();
    }
    void finishWithError(int code, const QString &text)
    {
        emit ConvertError(code, text);
        run.DestinationFile.clear();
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

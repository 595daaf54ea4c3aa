#pragma once
#include "jobs/EndEvents.h"
#include "platform/engine/VideoEngine.h"
#include <QFile>
#include <QSet>
#include <QStringList>
#include <functional>

// Records what a job asks of the engine. By default each run writes its destination and
// reports 50 % and 100 % before ConvertDone; a test can script a run or drive it by hand.
class FakeEngine final : public VideoEngine {
public:
    QStringList calls;
    QList<EngineRunData> runs; // the run data as StartConvert saw it
    QSet<QString> unopenable;
    int durationSeconds = 10;
    // Stands for a preset that fills a number when chosen.
    int presetVideoBitrate = 999;
    std::function<void(FakeEngine &)> onStart = [](FakeEngine &e) { e.finishWithOutput(); };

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
        info.InfoDurationSeconds = durationSeconds;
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

// Records the end-of-job events in the order they happen.
class RecordingEndActions final : public EndEventActions {
public:
    QStringList calls;
    void playSound(const QString &file) override { calls << QStringLiteral("sound ") + file; }
    void openFolder(const QString &folder) override { calls << QStringLiteral("folder ") + folder; }
    void startNotice(const QString &commandLine) override { calls << QStringLiteral("notice ") + commandLine; }
    void showTurnOffCountdown(int seconds) override { calls << QStringLiteral("countdown %1").arg(seconds); }
};

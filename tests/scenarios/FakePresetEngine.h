#pragma once
#include "platform/engine/VideoEngine.h"

// An engine whose presets stand for numbers derived from the preset position, so a test
// can tell which preset filled a box: video rate preset p gives bitrate p*100, min
// p*100-10, max p*100+10, buffer p*1000, qmin p, qmax p+30; audio rate preset p gives
// p*32; sample preset p gives p*1000.
class FakePresetEngine final : public VideoEngine {
public:
    void fillPresetNumbers(EngineChoice which, int position, EngineNumbers &numbers) const override
    {
        const int p = position;
        switch (which) {
        case EngineChoice::VideoRatePreset:
            numbers.VideoBitrate = p * 100;
            numbers.VideoMinRate = p * 100 - 10;
            numbers.VideoMaxRate = p * 100 + 10;
            numbers.VideoBufferSize = p * 1000;
            numbers.VideoQMin = p;
            numbers.VideoQMax = p + 30;
            break;
        case EngineChoice::AudioRatePreset: numbers.AudioBitrate = p * 32; break;
        case EngineChoice::AudioSamplePreset: numbers.AudioSampleRate = p * 1000; break;
        default: break;
        }
    }
    int openSource(const QString &) override { return -1; }
    void start(const RunSettings &) override {}
    void abort() override {}
    void pause() override {}
    void resume() override {}
    void release() override {}
    std::optional<LoudnessMeasure> measureLoudness(const RunSettings &, const std::atomic<bool> *, QString *) const override
    {
        return std::nullopt;
    }
};

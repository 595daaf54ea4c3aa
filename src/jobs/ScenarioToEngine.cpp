#include "jobs/ScenarioToEngine.h"
#include "platform/engine/VideoEngine.h"
#include "scenarios/ScenarioLists.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// A number field that is set: anything but "-1" that reads as a number. A text that
// does not read as one leaves the engine's value alone rather than passing a zero.
// "nan" reads as a number too, and is no value either.
bool numberIsSet(const QString &text, double &value)
{
    if (text.trimmed() == QLatin1String("-1"))
        return false;
    bool ok = false;
    value = text.trimmed().toDouble(&ok);
    return ok && !std::isnan(value);
}

// A hand-edited 1e308 is clamped to the nearest whole number the engine holds; turning
// it into an int as it stands is undefined and gives -2147483648 in practice.
void setWholeNumber(const QString &text, int &target)
{
    double value = 0;
    if (numberIsSet(text, value))
        target = int(std::clamp(value, double(std::numeric_limits<int>::min()),
                                double(std::numeric_limits<int>::max())));
}
}

int ScenarioListPosition(ScenarioField field, const QString &entry)
{
    return qMax(0, ScenarioListIndex(field, entry));
}

void ApplyScenarioToEngine(const Scenario &s, VideoEngine &engine)
{
    engine.setChoice(EngineChoice::OutputFormat, ScenarioListPosition(ScenarioField::ConvertTo, s.ConvertTo) + 1);
    engine.setChoice(EngineChoice::VideoCodec, ScenarioListPosition(ScenarioField::VideoCodec, s.VideoCodec) + 1);
    engine.setChoice(EngineChoice::VideoResolution,
                     ScenarioListPosition(ScenarioField::VideoResolution, s.VideoResolution) + 1);
    engine.setChoice(EngineChoice::VideoRatePreset, ScenarioListPosition(ScenarioField::VideoRate, s.VideoRate) + 1);
    engine.setChoice(EngineChoice::VideoAspect, ScenarioListPosition(ScenarioField::VideoAspect, s.VideoAspect) + 1);
    engine.setChoice(EngineChoice::VideoFPSPreset, ScenarioListPosition(ScenarioField::VideoFPS, s.VideoFPS) + 1);
    engine.setChoice(EngineChoice::AudioCodec, ScenarioListPosition(ScenarioField::AudioCodec, s.AudioCodec) + 1);
    engine.setChoice(EngineChoice::AudioRatePreset, ScenarioListPosition(ScenarioField::AudioRate, s.AudioRate) + 1);

    EngineNumbers &n = engine.numbers;
    // The sample rate is passed even when it is -1, so a rate preset cannot leave one.
    n.AudioSampleRate = -1;
    setWholeNumber(s.txtAudioSample, n.AudioSampleRate);
    n.AudioChannels = ScenarioListPosition(ScenarioField::AudioChannels, s.AudioChannels);
    setWholeNumber(s.VideoBitrate, n.VideoBitrate);
    setWholeNumber(s.VideoMinRate, n.VideoMinRate);
    setWholeNumber(s.VideoMaxRate, n.VideoMaxRate);
    setWholeNumber(s.VideoBufferSize, n.VideoBufferSize);
    setWholeNumber(s.VideoQMin, n.VideoQMin);
    setWholeNumber(s.VideoQMax, n.VideoQMax);
    double fps = 0;
    if (numberIsSet(s.VideoFPSx, fps) && std::isfinite(fps))
        n.VideoFrameRate = fps;
    setWholeNumber(s.AudioBitrate, n.AudioBitrate);
    // Passed every time, so an earlier scenario's target never stays behind; a text, a
    // negative or an endless number is no target.
    double target = 0;
    n.TargetSizeMB = numberIsSet(s.TargetSizeMB, target) && std::isfinite(target) && target > 0 ? target : 0;
}

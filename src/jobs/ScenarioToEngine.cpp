#include "jobs/ScenarioToEngine.h"
#include "jobs/EngineJob.h"
#include "jobs/JobNaming.h"
#include "platform/engine/VideoEngine.h"
#include "scenarios/ScenarioFiles.h"
#include "scenarios/ScenarioLists.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// A number field that is set: anything but "-1" that reads as a number. A text that
// does not read as one leaves the preset's value alone rather than passing a zero.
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

RunRange itemRunRange(const ItemRow &item)
{
    RunRange range;
    if (item.RangeAll != QLatin1String("0"))
        return range;
    const auto wholeNumberOf = [](const QString &text) { return RoundToWhole(text.trimmed().toDouble()); };
    if (!item.RangeStart.isEmpty()) {
        range.start = wholeNumberOf(item.RangeStart);
        range.length = wholeNumberOf(item.RangeLen);
    }
    if (!item.RangeMB.isEmpty())
        range.sizeMB = wholeNumberOf(item.RangeMB);
    return range;
}

RunSettings runSettingsFor(const Scenario &s, const RunTarget &target, const VideoEngine &presets)
{
    RunSettings settings;
    EngineNumbers &n = settings.numbers;
    const auto choose = [&](EngineChoice which, ScenarioField field, const QString &entry) {
        const int position = ScenarioListPosition(field, entry) + 1;
        settings.choices[int(which)] = position;
        presets.fillPresetNumbers(which, position, n);
    };
    choose(EngineChoice::OutputFormat, ScenarioField::ConvertTo, s.ConvertTo);
    choose(EngineChoice::VideoCodec, ScenarioField::VideoCodec, s.VideoCodec);
    choose(EngineChoice::VideoResolution, ScenarioField::VideoResolution, s.VideoResolution);
    choose(EngineChoice::VideoRatePreset, ScenarioField::VideoRate, s.VideoRate);
    choose(EngineChoice::VideoAspect, ScenarioField::VideoAspect, s.VideoAspect);
    choose(EngineChoice::VideoFPSPreset, ScenarioField::VideoFPS, s.VideoFPS);
    choose(EngineChoice::AudioCodec, ScenarioField::AudioCodec, s.AudioCodec);
    choose(EngineChoice::AudioRatePreset, ScenarioField::AudioRate, s.AudioRate);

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
    // A text, a negative or an endless number is no target.
    double targetMB = 0;
    n.TargetSizeMB = numberIsSet(s.TargetSizeMB, targetMB) && std::isfinite(targetMB) && targetMB > 0 ? targetMB : 0;
    // A value the editor would refuse evens out nothing, as a bad target size aims at nothing.
    if (const std::optional<ScenarioLoudness> loudness = ScenarioLoudnessOf(s)) {
        settings.loudness.target = loudness->target;
        settings.loudness.truePeakLimit = loudness->truePeak;
    }
    // Likeness lies between 0 and 1 exclusive; anything else is no target.
    double ssim = 0;
    n.TargetSSIM = numberIsSet(s.TargetSSIM, ssim) && ssim > 0 && ssim < 1 ? ssim : 0;
    double quality = 0;
    n.VideoQuality = numberIsSet(s.VideoQuality, quality) && std::isfinite(quality) && quality >= 0 ? quality : -1;
    if (target.videoSize.isValid() && !target.videoSize.isEmpty()) {
        n.VideoWidth = target.videoSize.width();
        n.VideoHeight = target.videoSize.height();
    }

    EngineRunData &run = settings.run;
    run.SourceFile = target.source;
    run.RangeStart = target.range.start;
    run.RangeLength = target.range.length;
    run.RangeSizeMB = target.range.sizeMB;
    run.DestinationFile = target.destination;
    // Whether an existing file may go was settled when the job planned the run.
    run.OverwriteOutput = true;
    run.ReplaceableFile = target.replaceable;
    const NamingValues naming{target.row, target.item.ItemName, s.ConvertTo};
    run.MetaTitle = ExpandTagText(target.item.TagTitle, naming);
    run.MetaAuthor = ExpandTagText(target.item.TagAuth, naming);
    run.MetaComment = ExpandTagText(target.item.TagComment, naming);
    run.CodecThreads = target.codecThreads;
    // The indexes name the item's own streams; a file made from it (a join's) has others.
    if (target.source == target.item.Source)
        run.UnchosenStreams = target.item.UnchosenStreams;
    run.SegmentFolder = target.segmentFolder;
    run.SegmentsDone = target.segmentsDone;
    return settings;
}

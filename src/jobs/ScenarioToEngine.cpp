#include "jobs/ScenarioToEngine.h"
#include "platform/engine/VideoEngine.h"
#include <QStringList>

namespace {
const QStringList &entries(ScenarioList list)
{
    static const QStringList convertTo{
        "AVI - Audio-Video Interleave", "MPEG - Moving Picture Experts Group", "WMV - Windows Media Video",
        "MOV - Apple Quicktime Movie", "FLV - Flash Video", "SWF - Shockwave Flash Multimedia",
        "MP4 - MPEG4 Container", "ASF - Advanced Systems Format", "3GP - 3rd Generation Portables",
        "3GP2 - 3rd Generation Portables", "OGM - Ogg Vorbis Video Streaming", "MP3 - MPEG-1 Audio Layer 3",
        "WAV - Waveform Audio Format", "OGG - Ogg Vorbis Audio Streaming", "AAC - Advanced Audio Coding",
        "AC3 - Dolby Digital", "MP2 - MPEG-1 Audio Layer II", "WMA - Windows Media Audio"};
    static const QStringList videoCodec{
        "As Default", "Empty", "Same Video Codec", "DivX Codec", "XviD MPEG4 Codec", "MPEG-1 (VCD)",
        "MPEG-2 (DVD)", "H.263 Profile 0", "H.263+ Profile 3", "Sorenson Video 1", "Flash Video",
        "MPEG-4 Simple Profile", "OGG Theora", "Microsoft MPEG-4 v1", "Microsoft MPEG-4 v2",
        "Windows Media Video v1", "Windows Media Video v2", "Snow"};
    static const QStringList videoResolution{
        "As Default", "Same Video Resolution", "128x96  - Sub-Quarter CIF (Mobile)",
        "176x144 - Quarter CIF (Mobile)", "176x144 - letterbox 176x132 (Mobile)",
        "240x104 - Cinema 2.35:1 (Mobile)", "240x136 - WideScreen 16:9 (Mobile)",
        "240x160 - FullScreen 4:3 (Mobile/PC)", "320x136 - Cinema 2.35:1 (Mobile)",
        "320x180 - WideScreen 16:9 (Mobile)", "320x240 - FullScreen 4:3 (Mobile/PC)",
        "352x288 - Common Intermediate Format", "352x288 - Letterbox 352x262",
        "480x272 - WideScreen 16:9 (iPhone/PSP 3.3)", "432x320 - FullScreen 4:3 (iPhone/PSP 3.3)",
        "640x480 - FullScreen (PC)", "704x576 - Quad CIF (VCD)", "704x576 - Letterbox 704x528 (VCD)",
        "720x340 - Cinema 2.35:1 (SVCD/DVD)", "720x480  - WideScreen 16:9 (DVD)"};
    static const QStringList videoRate{
        "As Default", "Same Video Rate", "300 kbps", "400 kbps", "700 kbps", "1500 kbps", "3000 kbps",
        "Avg/Max 200/400 kbps (Mobile)", "Avg/Max 300/600 kbps (240x180 Mobile)",
        "Avg/Max 400/800 kbps (320x240 Mobile)", "Avg/Max 600/1200 kbps (480x360 Mobile)",
        "Avg/Max 700/1400 kbps (VCD Compliant)", "Avg/Max 900/1800 kbps (SVCD/DVD Compliant)",
        "Avg/Max 1200/2400 kbps (DVD Compliant)", "Avg/Max 1500/3000 kbps (HDTV Compliant)",
        "Avg/Max 3000/6000 kbps (HDTV Compliant)", "Insane Quality", "Medium Quality", "High Quality"};
    static const QStringList videoAspect{"As Default", "1:1", "3:2", "4:3", "5:4", "11:9", "12:5", "16:9"};
    static const QStringList videoFps{
        "As Default", "Manual", "15 fps Mobile", "15 fps Mobile (MP4)", "24 fps NTSC TV",
        "24 fps NTSC TV (MP4)", "25 fps PAL", "25 fps PAL (MP4)", "29.97 fps (NTSC TV)", "High Quality MP4"};
    static const QStringList audioCodec{
        "As Default", "Empty", "Same Audio Codec", "PCM A law format", "PCM mu law format", "AC3 (Dolby)",
        "MP2", "MP3 (LAME)", "MP4-AAC", "Windows Media Audio v1", "Windows Media Audio v2", "OGG Vorbis",
        "pcm signed 8 bit format", "pcm signed 16 bit big endian format",
        "pcm signed 16 bit little endian format", "pcm unsigned 8 bit format",
        "pcm unsigned 16 bit big endian format", "pcm unsigned 16 bit little endian format"};
    static const QStringList audioRate{
        "As Default", "64 kbps", "96 kbps", "128 kbps", "160 kbps", "192 kbps", "240 kbps", "288  kbps",
        "336  kbps", "384  kbps", "432  kbps", "480 kbps", "528 kbps"};
    static const QStringList audioChannels{"As Default", "Mono", "Stereo"};
    switch (list) {
    case ScenarioList::ConvertTo: return convertTo;
    case ScenarioList::VideoCodec: return videoCodec;
    case ScenarioList::VideoResolution: return videoResolution;
    case ScenarioList::VideoRate: return videoRate;
    case ScenarioList::VideoAspect: return videoAspect;
    case ScenarioList::VideoFPS: return videoFps;
    case ScenarioList::AudioCodec: return audioCodec;
    case ScenarioList::AudioRate: return audioRate;
    case ScenarioList::AudioChannels: return audioChannels;
    }
    return audioChannels;
}

// A number field that is set: anything but "-1" that reads as a number. A text that
// does not read as one leaves the engine's value alone rather than passing a zero.
bool numberIsSet(const QString &text, double &value)
{
    if (text.trimmed() == QLatin1String("-1"))
        return false;
    bool ok = false;
    value = text.trimmed().toDouble(&ok);
    return ok;
}

void setWholeNumber(const QString &text, int &target)
{
    double value = 0;
    if (numberIsSet(text, value))
        target = int(value);
}
}

int ScenarioListPosition(ScenarioList list, const QString &entry)
{
    return qMax(0, entries(list).indexOf(entry));
}

void ApplyScenarioToEngine(const Scenario &s, VideoEngine &engine)
{
    engine.setChoice(EngineChoice::OutputFormat, ScenarioListPosition(ScenarioList::ConvertTo, s.ConvertTo) + 1);
    engine.setChoice(EngineChoice::VideoCodec, ScenarioListPosition(ScenarioList::VideoCodec, s.VideoCodec) + 1);
    engine.setChoice(EngineChoice::VideoResolution,
                     ScenarioListPosition(ScenarioList::VideoResolution, s.VideoResolution) + 1);
    engine.setChoice(EngineChoice::VideoRatePreset, ScenarioListPosition(ScenarioList::VideoRate, s.VideoRate) + 1);
    engine.setChoice(EngineChoice::VideoAspect, ScenarioListPosition(ScenarioList::VideoAspect, s.VideoAspect) + 1);
    engine.setChoice(EngineChoice::VideoFPSPreset, ScenarioListPosition(ScenarioList::VideoFPS, s.VideoFPS) + 1);
    engine.setChoice(EngineChoice::AudioCodec, ScenarioListPosition(ScenarioList::AudioCodec, s.AudioCodec) + 1);
    engine.setChoice(EngineChoice::AudioRatePreset, ScenarioListPosition(ScenarioList::AudioRate, s.AudioRate) + 1);

    EngineNumbers &n = engine.numbers;
    // The sample rate is passed even when it is -1, so a rate preset cannot leave one.
    n.AudioSampleRate = -1;
    setWholeNumber(s.txtAudioSample, n.AudioSampleRate);
    n.AudioChannels = ScenarioListPosition(ScenarioList::AudioChannels, s.AudioChannels);
    setWholeNumber(s.VideoBitrate, n.VideoBitrate);
    setWholeNumber(s.VideoMinRate, n.VideoMinRate);
    setWholeNumber(s.VideoMaxRate, n.VideoMaxRate);
    setWholeNumber(s.VideoBufferSize, n.VideoBufferSize);
    setWholeNumber(s.VideoQMin, n.VideoQMin);
    setWholeNumber(s.VideoQMax, n.VideoQMax);
    double fps = 0;
    if (numberIsSet(s.VideoFPSx, fps))
        n.VideoFrameRate = fps;
    setWholeNumber(s.AudioBitrate, n.AudioBitrate);
}

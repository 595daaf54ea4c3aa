/*
 * Holds the fixed tables behind the conversion choice lists (formats, video and audio codecs,
 * sizes, video and audio rates, aspects, frame rates and sample rates) and a few lookups over
 * them. Format rows name their default codecs by position in the codec lists. defaultVideoCodec
 * turns that position into a codec row, using a separate H.264 row that can fall back to MPEG-4
 * Part 2. runFillsCores combines that codec row with the chosen size to judge whether a threaded
 * encoder has enough work each frame. twoPassOf maps an encoder name to its kind of two-pass run,
 * and ConvertToExtension derives a file extension from a format's label.
 */
#include "platform/engine/EnginePresets.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <utility>

extern "C" {
#include <libavutil/macros.h>
}

namespace EnginePresets {
namespace {

// The sample rates handed to the FLV and SWF format rows, highest first.
constexpr int flashRates[] = {44100, 22050, 11025};
// Bit-rate lists in kb/s, ascending, which the MP3 (LAME), MP2 and AC3 codec rows carry beside
// their default, lowest and highest rates; the MP2 row also carries the lower second list, and the
// VBR MP3 row carries none.
constexpr int mp3Kbps[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr int mp2Kbps[] = {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};
constexpr int mp2LowKbps[] = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
constexpr int ac3Kbps[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192,
                           224, 256, 320, 384, 448, 512, 576, 640};
// The sample rates carried by the two Windows Media Audio codec rows.
constexpr int wmaRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000};

// Carried only by the MPEG-1 (VCD) row. The rates are kept as exact fractions, so the NTSC rates
// stay 24000/1001 and 30000/1001 rather than rounded decimals.
constexpr AVRational mpeg1Rates[] = {{24000, 1001}, {24, 1}, {25, 1}, {30000, 1001}, {30, 1}, {50, 1}, {60000, 1001}, {60, 1}};

// The codec numbers are positions in the codec lists below, counted with As Default as 1. For
// example, WMV's 17 lands on Windows Media Video v2 and its 11 on Windows Media Audio v2. A video
// number of 0 marks an audio-only format. The extension comes from each row's label, so OGM's
// comes out as ogm even though its muxer is ogg.
constexpr FormatRow formatRows[] = {
    {"AVI - Audio-Video Interleave", "avi", 4, 8},
    {"MPEG - Moving Picture Experts Group", "mpeg", 7, 7},
    {"WMV - Windows Media Video", "asf", 17, 11},
    {"MOV - Apple Quicktime Movie", "mov", VideoH264, 9, 0, 0, {}, false, true, true, nullptr, "mov_text", true},
    {"FLV - Flash Video", "flv", 11, 8, 0, 0, flashRates, false, false, false, nullptr, nullptr, false, true},
    {"SWF - Shockwave Flash Multimedia", "swf", 11, 8, 0, 0, flashRates, false, false, false, nullptr, nullptr, false, true},
    {"MP4 - MPEG4 Container", "mp4", VideoH264, 9, 0, 0, {}, false, true, true, nullptr, "mov_text", true},
    {"ASF - Advanced Systems Format", "asf", 17, 11},
    {"3GP - 3rd Generation Portables", "3gp", 8, 9, 176, 144, {}, false, true, false, nullptr, "mov_text", true},
    {"3GP2 - 3rd Generation Portables", "3g2", 12, 9, 176, 144, {}, false, true, false, nullptr, "mov_text", true},
    {"OGM - Ogg Vorbis Video Streaming", "ogg", 13, 12, 0, 0, {}, true},
    {"MP3 - MPEG-1 Audio Layer 3", "mp3", 0, 8, 0, 0, {}, false, false, false, nullptr, nullptr, false, true},
    {"WAV - Waveform Audio Format", "wav", 0, 15, 0, 0, {}, false, false, false, nullptr, nullptr, false, true},
    {"OGG - Ogg Vorbis Audio Streaming", "ogg", 0, 12, 0, 0, {}, true},
    {"AAC - Advanced Audio Coding", "adts", 0, 9, 0, 0, {}, false, false, false, nullptr, nullptr, false, true},
    {"AC3 - Dolby Digital", "ac3", 0, 6, 0, 0, {}, false, false, false, nullptr, nullptr, false, true},
    {"MP2 - MPEG-1 Audio Layer II", "mp2", 0, 7, 0, 0, {}, false, false, false, nullptr, nullptr, false, true},
    {"WMA - Windows Media Audio", "asf", 0, 11},
    {"MKV - Matroska Multimedia Container", "matroska", VideoH264, AudioOpus, 0, 0, {}, false, true, true, nullptr, "ass", false, false, true},
    {"WEBM - WebM Web Video", "webm", VideoVP9, AudioOpus, 0, 0, {}, false, false, true,
     "WEBM files hold VP8, VP9 or AV1 video with Vorbis or Opus audio.", "webvtt"},
    {"FLAC - Free Lossless Audio Codec", "flac", 0, AudioFLAC, 0, 0, {}, false, false, false,
     "FLAC files hold FLAC audio only.", nullptr, false, true},
    {"OPUS - Opus Audio", "opus", 0, AudioOpus, 0, 0, {}, true, false, false,
     "OPUS files hold Opus audio only.", nullptr, false, true},
};

// Builds without libx264 fall back to MPEG-4 Part 2, which MP4 and MOV also hold.
constexpr QualityScale x264Crf = {"CRF", 0, 51, 23};
// Not in the video list. It is reached only through defaultVideoCodec for formats whose default is
// VideoH264, so a format default may fall back to mpeg4, while choosing H.264/AVC by name gets
// libx264 alone.
constexpr VideoCodecRow h264Row = {.entry = "H.264", .plan = StreamPlan::Encode, .encoders = {"libx264", "mpeg4"},
                                   .quality = VideoQuality::RateFactor, .scale = x264Crf, .fillsCores = true};

// The first three rows are plans rather than encoders. In the other rows the encoders are listed
// in order of preference, as the AV1 and H.264 comments show. MKTAG packs the four characters of a
// FourCC into one integer.
constexpr VideoCodecRow videoCodecRows[] = {
    {.entry = "As Default", .plan = StreamPlan::Default, .scale = {}},
    {.entry = "Empty", .plan = StreamPlan::Empty, .scale = {}},
    {.entry = "Same Video Codec", .plan = StreamPlan::Same, .scale = {}},
    {"DivX Codec", StreamPlan::Encode, {"mpeg4"}, MKTAG('D', 'I', 'V', 'X')},
    {"XviD MPEG4 Codec", StreamPlan::Encode, {"libxvid", "mpeg4"}, MKTAG('X', 'V', 'I', 'D')},
    {"MPEG-1 (VCD)", StreamPlan::Encode, {"mpeg1video"}, 0, false, false, 2, 4095, 4095, mpeg1Rates},
    {"MPEG-2 (DVD)", StreamPlan::Encode, {"mpeg2video"}, 0, false, false, 2, 4095, 4095},
    {"H.263 Profile 0", StreamPlan::Encode, {"h263"}, 0, false, true},
    {"H.263+ Profile 3", StreamPlan::Encode, {"h263p"}, 0, false, false, 4, 2048, 1152},
    {"Sorenson Video 1", StreamPlan::Encode, {"svq1"}, 0, false, false, 4, 4092, 4092},
    {"Flash Video", StreamPlan::Encode, {"flv"}, 0, false, false, 2, 4096, 4096},
    {"MPEG-4 Simple Profile", StreamPlan::Encode, {"mpeg4"}, 0, true},
    {"OGG Theora", StreamPlan::Encode, {"libtheora"}, 0, false, false, 2, 8192, 8192, {}, VideoQuality::BitrateOnly, {}},
    // No encoder writes version 1; version 2 is its nearest relative and plays wherever it does.
    {"Microsoft MPEG-4 v1", StreamPlan::Encode, {"msmpeg4v2"}},
    {"Microsoft MPEG-4 v2", StreamPlan::Encode, {"msmpeg4v2"}},
    {"Windows Media Video v1", StreamPlan::Encode, {"wmv1"}},
    {"Windows Media Video v2", StreamPlan::Encode, {"wmv2"}},
    {"Snow", StreamPlan::Encode, {"snow"}},
    // The encoders' own speed settings are far too slow for a desktop batch; these trade a
    // little size for several times the speed.
    {.entry = "H.265/HEVC", .plan = StreamPlan::Encode, .encoders = {"libx265"}, .quality = VideoQuality::RateFactor,
     .scale = {"CRF", 0, 51, 28}, .options = "preset=fast:x265-params=log-level=error", .fillsCores = true},
    // Left alone, libvpx caps its quality at a bit rate meant for small pictures.
    {.entry = "VP9", .plan = StreamPlan::Encode, .encoders = {"libvpx-vp9"}, .quality = VideoQuality::RateFactor,
     .scale = {"CRF", 0, 63, 32}, .rateFactor = 32, .options = "deadline=good:cpu-used=4:row-mt=1", .fillsCores = true},
    // SVT-AV1 encodes several times faster than libaom at a like quality; libaom stands in
    // for builds without it.
    {.entry = "AV1", .plan = StreamPlan::Encode, .encoders = {"libsvtav1", "libaom-av1"}, .quality = VideoQuality::RateFactor,
     .scale = {"CRF", 1, 63, 35}, .fillsCores = true},
    // Chosen by name, H.264 is libx264 or nothing: MPEG-4 Part 2 in its place would be
    // another codec under this one's name.
    {.entry = "H.264/AVC", .plan = StreamPlan::Encode, .encoders = {"libx264"}, .quality = VideoQuality::RateFactor,
     .scale = x264Crf, .fillsCores = true},
    // Main profile at level 3.1 plays on every phone and tablet still in use, up to 720p.
    {.entry = "H.264/AVC Main Profile", .plan = StreamPlan::Encode, .encoders = {"libx264"}, .quality = VideoQuality::RateFactor,
     .scale = x264Crf, .options = "profile=main:level=3.1", .fillsCores = true},
    // A check sum a slice (the encoder takes version 3 when it slices over threads): damage
    // in an archive is found, and stays local.
    {.entry = "FFV1 Lossless", .plan = StreamPlan::Encode, .encoders = {"ffv1"}, .quality = VideoQuality::Lossless, .scale = {},
     .options = "slicecrc=1", .fillsCores = true},
};

// Counted from 1 the same way: the 8 of AVI, FLV and MP3 is MP3 (LAME), OGG's 12 is OGG Vorbis and
// WAV's 15 is signed 16-bit little-endian PCM. Rows that give only an encoder, such as the PCM and
// FLAC rows, carry no rate figures.
constexpr AudioCodecRow audioCodecRows[] = {
    {"As Default", StreamPlan::Default},
    {"Empty", StreamPlan::Empty},
    {"Same Audio Codec", StreamPlan::Same},
    {"PCM A law format", StreamPlan::Encode, "pcm_alaw"},
    {"PCM mu law format", StreamPlan::Encode, "pcm_mulaw"},
    {"AC3 (Dolby)", StreamPlan::Encode, "ac3", 192, 32, 640, ac3Kbps, {}, {}, 6},
    {"MP2", StreamPlan::Encode, "mp2", 192, 8, 384, mp2Kbps, mp2LowKbps, {}, 2},
    {"MP3 (LAME)", StreamPlan::Encode, "libmp3lame", 128, 32, 320, mp3Kbps, {}, {}, 2},
    {"MP4-AAC", StreamPlan::Encode, "aac", 128, 16, 512},
    {"Windows Media Audio v1", StreamPlan::Encode, "wmav1", 128, 32, 384, {}, {}, wmaRates, 2},
    {"Windows Media Audio v2", StreamPlan::Encode, "wmav2", 128, 32, 384, {}, {}, wmaRates, 2},
    {"OGG Vorbis", StreamPlan::Encode, "libvorbis", 128, 48, 480, {}, {}, {}, 8, 240},
    {"pcm signed 8 bit format", StreamPlan::Encode, "pcm_s8"},
    {"pcm signed 16 bit big endian format", StreamPlan::Encode, "pcm_s16be"},
    {"pcm signed 16 bit little endian format", StreamPlan::Encode, "pcm_s16le"},
    {"pcm unsigned 8 bit format", StreamPlan::Encode, "pcm_u8"},
    {"pcm unsigned 16 bit big endian format", StreamPlan::Encode, "pcm_u16be"},
    {"pcm unsigned 16 bit little endian format", StreamPlan::Encode, "pcm_u16le"},
    {"Opus", StreamPlan::Encode, "libopus", 128, 6, 510, {}, {}, {}, 8, 256},
    {"FLAC", StreamPlan::Encode, "flac"},
    // LAME's V2: transparent for nearly everyone, at about 190 kb/s.
    {.entry = "MP3 (LAME) VBR High Quality", .plan = StreamPlan::Encode, .encoder = "libmp3lame", .defaultKbps = 190,
     .minKbps = 32, .maxKbps = 320, .maxChannels = 2, .vbrQuality = 2},
};

// Rows with four numbers are letterboxes: a frame size followed by the smaller picture inside it.
// The first two rows carry no width, which runFillsCores reads as zero and answers from the
// format's default size or the source's size instead.
constexpr ResolutionRow resolutionRows[] = {
    {"As Default"},
    {"Same Video Resolution"},
    {"128x96  - Sub-Quarter CIF (Mobile)", 128, 96},
    {"176x144 - Quarter CIF (Mobile)", 176, 144},
    {"176x144 - letterbox 176x132 (Mobile)", 176, 144, 176, 132},
    {"240x104 - Cinema 2.35:1 (Mobile)", 240, 104},
    {"240x136 - WideScreen 16:9 (Mobile)", 240, 136},
    {"240x160 - FullScreen 4:3 (Mobile/PC)", 240, 160},
    {"320x136 - Cinema 2.35:1 (Mobile)", 320, 136},
    {"320x180 - WideScreen 16:9 (Mobile)", 320, 180},
    {"320x240 - FullScreen 4:3 (Mobile/PC)", 320, 240},
    {"352x288 - Common Intermediate Format", 352, 288},
    {"352x288 - Letterbox 352x262", 352, 288, 352, 262},
    {"480x272 - WideScreen 16:9 (iPhone/PSP 3.3)", 480, 272},
    {"432x320 - FullScreen 4:3 (iPhone/PSP 3.3)", 432, 320},
    {"640x480 - FullScreen (PC)", 640, 480},
    {"704x576 - Quad CIF (VCD)", 704, 576},
    {"704x576 - Letterbox 704x528 (VCD)", 704, 576, 704, 528},
    {"720x340 - Cinema 2.35:1 (SVCD/DVD)", 720, 340},
    {"720x480  - WideScreen 16:9 (DVD)", 720, 480},
    {"1280x720 - HD 720p (Web/Phone)", 1280, 720},
    {"1920x1080 - Full HD 1080p (Web)", 1920, 1080},
};

// MPEG-1/2 players expect the video buffer of the VCD and DVD standards (1835 kbit).
constexpr VideoRateRow videoRateRows[] = {
    {"As Default"},
    {"Same Video Rate"},
    {"300 kbps", 300},
    {"400 kbps", 400},
    {"700 kbps", 700},
    {"1500 kbps", 1500},
    {"3000 kbps", 3000},
    {"Avg/Max 200/400 kbps (Mobile)", 200, -1, 400, 400},
    {"Avg/Max 300/600 kbps (240x180 Mobile)", 300, -1, 600, 600},
    {"Avg/Max 400/800 kbps (320x240 Mobile)", 400, -1, 800, 800},
    {"Avg/Max 600/1200 kbps (480x360 Mobile)", 600, -1, 1200, 1200},
    {"Avg/Max 700/1400 kbps (VCD Compliant)", 700, -1, 1400, 1835},
    {"Avg/Max 900/1800 kbps (SVCD/DVD Compliant)", 900, -1, 1800, 1835},
    {"Avg/Max 1200/2400 kbps (DVD Compliant)", 1200, -1, 2400, 1835},
    {"Avg/Max 1500/3000 kbps (HDTV Compliant)", 1500, -1, 3000, 3000},
    {"Avg/Max 3000/6000 kbps (HDTV Compliant)", 3000, -1, 6000, 6000},
    {"Insane Quality", -1, -1, -1, -1, 1, 2},
    {"Medium Quality", -1, -1, -1, -1, 2, 8},
    {"High Quality", -1, -1, -1, -1, 2, 4},
};

constexpr AspectRow aspectRows[] = {
    {"As Default"}, {"1:1", 1, 1}, {"3:2", 3, 2}, {"4:3", 4, 3},
    {"5:4", 5, 4}, {"11:9", 11, 9}, {"12:5", 12, 5}, {"16:9", 16, 9},
};

// Manual carries no rate. Each "(MP4)" row repeats the rate of the row above it, so two positions
// can give the same rate.
constexpr FpsRow fpsRows[] = {
    {"As Default"},
    {"Manual"},
    {"15 fps Mobile", 15},
    {"15 fps Mobile (MP4)", 15},
    {"24 fps NTSC TV", 24000.0 / 1001},
    {"24 fps NTSC TV (MP4)", 24000.0 / 1001},
    {"25 fps PAL", 25},
    {"25 fps PAL (MP4)", 25},
    {"29.97 fps (NTSC TV)", 30000.0 / 1001},
    {"High Quality MP4", 30},
};

// Rates are in kb/s, but 256 sits last, so a row's position says nothing about how high its rate
// is.
constexpr AudioRateRow audioRateRows[] = {
    {"As Default"}, {"64 kbps", 64}, {"96 kbps", 96}, {"128 kbps", 128},
    {"160 kbps", 160}, {"192 kbps", 192}, {"240 kbps", 240}, {"288  kbps", 288},
    {"336  kbps", 336}, {"384  kbps", 384}, {"432  kbps", 432}, {"480 kbps", 480},
    {"528 kbps", 528}, {"256 kbps", 256},
};

constexpr SampleRow sampleRows[] = {
    {"As Default"}, {"8.000 KHz", 8000}, {"11.025 KHz", 11025}, {"22.05 KHz (Radio/Voice)", 22050},
    {"24 KHz (PSP)", 24000}, {"44.1 KHz (CD)", 44100}, {"48 KHz (DVD)", 48000},
};

} // namespace

// The tables are constexpr arrays at namespace scope with static storage, so the spans handed out
// stay valid for the whole run of the program.
std::span<const FormatRow> formats() { return formatRows; }
std::span<const VideoCodecRow> videoCodecs() { return videoCodecRows; }
std::span<const AudioCodecRow> audioCodecs() { return audioCodecRows; }
std::span<const ResolutionRow> resolutions() { return resolutionRows; }
std::span<const VideoRateRow> videoRates() { return videoRateRows; }
std::span<const AspectRow> aspects() { return aspectRows; }
std::span<const FpsRow> frameRates() { return fpsRows; }
std::span<const AudioRateRow> audioRates() { return audioRateRows; }
std::span<const SampleRow> samples() { return sampleRows; }

// best and worst may come in either order (on a CRF scale the best is the lower number), so the
// range is taken from their minimum and maximum. For example, 60 on a 0..51 scale comes back as
// 51, and 23.4 comes back as 23 when whole is set.
double QualityScale::clamp(double value) const
{
    const double low = std::min(best, worst), high = std::max(best, worst);
    value = std::clamp(value, low, high);
    return whole ? std::round(value) : value;
}

// Returns the format's default video codec row, or null for an audio-only format, whose video
// number is 0.
const VideoCodecRow *defaultVideoCodec(const FormatRow &format)
{
    if (format.videoCodec == VideoH264)
        return &h264Row;
    return format.videoCodec > 0 ? &at(videoCodecs(), format.videoCodec) : nullptr;
}

// A null encoder, or one not listed, yields TwoPass::None. This covers libtheora, snow, svq1, ffv1
// and both AV1 encoders.
TwoPass twoPassOf(const char *encoder)
{
    // The MPEG-style encoders share one rate control and its first-pass statistics; libvpx
    // gives its own only when flushed.
    static constexpr std::pair<const char *, TwoPass> encoders[] = {
        {"mpeg1video", TwoPass::Stats}, {"mpeg2video", TwoPass::Stats}, {"mpeg4", TwoPass::Stats},
        {"msmpeg4v2", TwoPass::Stats},  {"wmv1", TwoPass::Stats},       {"wmv2", TwoPass::Stats},
        {"h263", TwoPass::Stats},       {"h263p", TwoPass::Stats},      {"flv", TwoPass::Stats},
        {"libvpx-vp9", TwoPass::StatsAtEnd}, {"libx264", TwoPass::X264},
        {"libx265", TwoPass::X265},
    };
    // The match is a linear comparison by name. The null check sits inside the loop, so a null
    // pointer is never handed to string_view.
    for (const auto &[name, kind] : encoders)
        if (encoder && std::string_view(name) == encoder)
            return kind;
    return TwoPass::None;
}

// An As Default codec choice is resolved through the format's default first. A null row (an
// audio-only format) or a row without fillsCores answers false before any size is looked at.
bool runFillsCores(int format, int videoCodec, int resolution, int sourceWidth, int sourceHeight)
{
    // Below this many pixels even a threaded encoder has too little work a frame to share.
    constexpr int SmallPicturePixels = 640 * 480;
    const FormatRow &formatRow = at(formats(), format);
    const VideoCodecRow &chosen = at(videoCodecs(), videoCodec);
    const VideoCodecRow *codec = chosen.plan == StreamPlan::Default ? defaultVideoCodec(formatRow) : &chosen;
    if (!codec || !codec->fillsCores)
        return false;
    const ResolutionRow &size = at(resolutions(), resolution);
    // A fixed-size row decides alone: 1280x720 gives 921600 pixels, which counts, while 320x240
    // gives 76800, which does not. 640x480 itself counts, because the test is at least, not more
    // than.
    if (size.width)
        return size.width * size.height >= SmallPicturePixels;
    // As Default falls back to the format's own size when the format has one. 3GP's 176x144 gives
    // 25344 pixels, which is too few. Formats without a size fall through to the source.
    if (resolution == VideoAsDefault && formatRow.defaultWidth)
        return formatRow.defaultWidth * formatRow.defaultHeight >= SmallPicturePixels;
    // The product is taken in qint64, so a very large source size cannot overflow int.
    return qint64(sourceWidth) * sourceHeight >= SmallPicturePixels;
}

// Takes a format's position and returns the lowercased text of its label before the first " -".
QString ConvertToExtension(int position)
{
    const QString entry = QString::fromLatin1(at(formats(), position).entry);
    // "MP4 - MPEG4 Container" gives mp4 and "3GP2 - 3rd Generation Portables" gives 3gp2. With no
    // " -" in the label, indexOf returns -1 and QString::left keeps the whole label.
    return entry.left(entry.indexOf(QLatin1String(" -"))).toLower();
}

} // namespace EnginePresets

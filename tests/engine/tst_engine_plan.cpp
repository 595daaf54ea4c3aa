// The planning step on its own: source parameters, table rows and settings in, every
// size, rate, format and rate-control value out, with the adjustments it reports. Nothing
// is decoded or encoded, so each rule is checked exactly.
#include "EngineTestSupport.h"
#include "platform/engine/ConvertPlan.h"
#include "platform/media/MediaProbe.h"

#include <QtTest>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/pixdesc.h>
}

using namespace EnginePresets;

namespace {

struct Source {
    bool video = true, audio = true;
    int width = 1280, height = 720;
    AVRational fps{25, 1};
    AVPixelFormat pixel = AV_PIX_FMT_YUV420P;
    AVCodecID videoCodec = AV_CODEC_ID_H264;
    // Passed unchanged into VideoSource. The exact-cut case with an MPEG-4 source and the
    // rendered-script case set it to false.
    bool lengthPrefixed = true;
    // Given in kb/s. sourceOf multiplies it by 1000, so the "same rate" case's 1234 comes back as
    // a bit rate of 1234000.
    int videoKbps = 0;
    AVCodecID audioCodec = AV_CODEC_ID_AAC;
    int sampleRate = 48000, channels = 2;
    // Given in degrees. The cases expect 90 and 270 to swap the sides (1920x1080 becomes
    // 1080x1920) and 180 to keep them.
    int rotation = 0;
    // Marks the streams as an effects script's output. With raw video and PCM sound, the format's
    // own default codecs replace "same codec".
    bool rendered = false; // an effects script's frames
};

// Holds the settings a case asks for, in the units the user types. Rates are in kb/s and the
// buffer in kbit. settingsOf copies them unscaled, and the plan's values come out in bits, so 2000
// kb/s is checked as 2000000.
struct Ask {
    // Plain numbers such as video = 4 or format = 9 are choice indices, as the named presets are.
    // The cases show video 4 planning mpeg4 and format 9 planning h263 at 176x144.
    int format = FormatMP4, video = VideoAsDefault, audio = AudioAsDefault;
    // These are choice indices starting at 1. The H.263 case shows resolution 10 asking for
    // 320x180, and resolution 5 gives a 176x144 frame with a 132-line picture.
    int resolution = 1, ratePreset = 1, aspect = 1;
    // -1 is copied into EngineNumbers unchanged. Only the cases that set a value here ask for a
    // rate, a buffer or a quantizer range.
    int videoKbps = -1, maxKbps = -1, minKbps = -1, bufferKbit = -1, qMin = -1, qMax = -1;
    double fps = -1;
    // Channels default to 0, not -1. The cases set 1 to ask for mono, and settingsOf passes the
    // value through as AudioChannels.
    int audioKbps = -1, sampleRate = -1, channels = 0;
    // The range start is in seconds. A non-zero start makes a "same codec" stream be encoded
    // again, unless exactCut asks for a copy cut on the requested pictures.
    int rangeStart = 0;
    bool exactCut = false;
    // seconds is the source length handed to sourceOf, and the target-size arithmetic divides by
    // it. The MP3 target note names 139 kb/s, which is 1 MB taken as 1,048,576 bytes over 60 s
    // (139,810 b/s). It is then snapped down to 128. In the same way, 0.1 MB over 600 s is about
    // 1.4 kb/s, under MP3's 32 kb/s floor.
    double targetMB = 0, seconds = 60;
};

// -1 (or an empty text) leaves a value unchecked.
struct Expect {
    QString video = QString(); // the encoder's name, "copy", or "" for no video stream
    int exactCut = -1;         // 1: copied and cut on the asked pictures, 0: not
    // The frame size is width x height. pictureHeight is the picture inside it, so a letterboxed
    // 176x144 frame holds a 132-line picture.
    int width = -1, height = -1, pictureHeight = -1;
    // The frame rate is compared only when it is above zero, within 1e-6, because rates such as
    // 24000/1001 are not exact in a double.
    double fps = -1;
    QString pixel = QString();
    // These are in bits per second. 0 is a value the cases do expect, as in the rate-factor cases,
    // so only -1 skips the check.
    int64_t bitrate = -1, maxRate = -1, minRate = -1, buffer = -1;
    int qMin = -1, qMax = -1, quantizer = -1;
    // The sentinel is -2 because -1 is itself an expected result (the MP4 defaults and the
    // target-size cases expect -1). The check runs for anything above -2.
    double rateFactor = -2;
    QString audio = QString(); // as video
    int sampleRate = -1, channels = -1;
    int64_t audioBitrate = -1;
    QStringList adjustments = {}; // each must be reported; none at all when empty
    QString error = QString(); // part of the refusal's text
    QString note = QString();  // part of the note for the job's log
    // Compared as the integer of the video plan's twoPass, so a case that sets it must produce a
    // video plan.
    int twoPass = -1;          // a TwoPass value
};

// One row of plan(). The name becomes the QtTest data tag, and the three parts are built by
// designated initializers.
struct Case {
    const char *name;
    Source source;
    Ask ask;
    Expect expect;
};

// Designated initializers must follow the members' declaration order. Any field a row leaves out
// keeps the default from Source, Ask or Expect.
const Case cases[] = {
    {"MP4 defaults keep the source's picture", {}, {},
     {.video = "libx264", .width = 1280, .height = 720, .fps = 25, .pixel = "yuv420p", .bitrate = 0, .rateFactor = -1,
      .audio = "aac", .sampleRate = 48000, .channels = 2, .audioBitrate = 128000}},
    {"MP4 with a bit rate", {}, {.videoKbps = 2000, .audioKbps = 128},
     {.video = "libx264", .bitrate = 2000000, .maxRate = 0, .buffer = 0, .audio = "aac", .audioBitrate = 128000}},
    {"AVI DivX with MP3", {}, {.format = FormatAVI, .video = 4, .videoKbps = 1500, .audioKbps = 128},
     {.video = "mpeg4", .width = 1280, .height = 720, .bitrate = 1500000, .audio = "libmp3lame", .sampleRate = 48000,
      .audioBitrate = 128000}},
    {"H.263 takes its standard sizes", {}, {.format = FormatAVI, .video = 8, .resolution = 10},
     {.video = "h263", .width = 352, .height = 288, .adjustments = {"video size 320x180 -> 352x288"}}},
    {"H.263+ sides in multiples of 4", {.width = 250, .height = 190}, {.format = FormatAVI, .video = 9},
     {.video = "h263p", .width = 252, .height = 192, .adjustments = {"video size 250x190 -> 252x192", "multiples of 4"}}},
    {"MPEG-1 largest side", {.width = 8000, .height = 4000}, {.format = FormatMPEG, .video = 6},
     {.video = "mpeg1video", .width = 4094, .height = 2048, .adjustments = {"video size 8000x4000 -> 4094x2047", "at most 4095x4095",
                                                                             "multiples of 2"}}},
    {"letterbox inside its frame", {}, {.resolution = 5}, {.width = 176, .height = 144, .pictureHeight = 132}},
    {"3GP default size", {}, {.format = 9}, {.video = "h263", .width = 176, .height = 144}},
    {"MPEG-1 legal frame rate", {}, {.format = FormatMPEG, .video = 6, .fps = 15},
     {.video = "mpeg1video", .fps = 24000.0 / 1001, .adjustments = {"frame rate 15 -> 23.976"}}},
    {"unknown source rate", {.fps = {0, 0}}, {}, {.fps = 25, .adjustments = {"frame rate unknown -> 25"}}},
    {"4:2:2 source to 4:2:0", {.pixel = AV_PIX_FMT_YUV422P}, {.format = FormatAVI},
     {.pixel = "yuv420p", .adjustments = {"pixel format yuv422p -> yuv420p"}}},
    {"quality on H.264 is a rate factor", {}, {.qMin = 2, .qMax = 8},
     {.bitrate = 0, .rateFactor = 24, .adjustments = {"quantizer 8 -> rate factor 24.0"}}},
    {"quality on MPEG-4 is a fixed quantizer", {}, {.format = FormatAVI, .qMin = 2, .qMax = 8},
     {.video = "mpeg4", .bitrate = 0, .qMin = 2, .qMax = 8, .quantizer = 5}},
    {"quantizer range clamped", {}, {.format = FormatAVI, .videoKbps = 800, .qMin = 0, .qMax = 40},
     {.bitrate = 800000, .qMax = 31, .adjustments = {"quantizer range 0-40 -> 0-31"}}},
    {"maximum rate and buffer raised", {}, {.format = FormatAVI, .videoKbps = 700, .maxKbps = 400, .minKbps = 900, .bufferKbit = 100},
     {.bitrate = 700000, .maxRate = 700000, .minRate = 700000, .buffer = 350000,
      .adjustments = {"maximum rate 400 -> 700", "buffer 100 -> 350", "minimum rate 900 -> 700"}}},
    {"VCD rate preset as it is", {.width = 352, .height = 288}, {.format = FormatMPEG, .video = 6, .videoKbps = 700, .maxKbps = 1400, .bufferKbit = 1835},
     {.bitrate = 700000, .maxRate = 1400000, .minRate = 0, .buffer = 1835000}},
    {"bit rate from the picture", {.width = 640, .height = 480}, {.format = FormatAVI}, {.bitrate = 921600}},
    {"same rate keeps the source's", {.videoKbps = 1234}, {.format = FormatAVI, .ratePreset = RateSame}, {.bitrate = 1234000}},
    {"same codecs copied into MP4", {}, {.video = VideoSame, .audio = AudioSame}, {.video = "copy", .audio = "copy"}},
    {"MP4's H.264 encoded again for AVI", {}, {.format = FormatAVI, .video = VideoSame, .audio = AudioSame},
     {.video = "libx264", .audio = "copy", .adjustments = {"video encoded again with libx264: AVI files cannot hold"}}},
    {"a range start encodes again", {}, {.video = VideoSame, .audio = AudioSame, .rangeStart = 3},
     {.video = "libx264", .audio = "aac", .adjustments = {"video encoded again with libx264: the settings change",
                                                          "audio encoded again with aac: the settings change"}}},
    {"an exact cut copies from a later start", {}, {.video = VideoSame, .audio = AudioSame, .rangeStart = 3, .exactCut = true},
     {.video = "copy", .exactCut = 1, .audio = "copy"}},
    {"an exact cut of a 4:4:4 source", {.pixel = AV_PIX_FMT_YUV444P}, {.video = VideoSame, .audio = AudioSame, .rangeStart = 3, .exactCut = true},
     {.video = "copy", .exactCut = 1, .audio = "copy"}},
    {"an exact cut with no encoder to continue the stream", {.videoCodec = AV_CODEC_ID_MPEG4, .lengthPrefixed = false},
     {.video = VideoSame, .audio = AudioSame, .rangeStart = 3, .exactCut = true},
     {.video = "mpeg4", .exactCut = 0, .audio = "copy", .adjustments = {"video encoded again with mpeg4: the settings change"},
      .note = "The video cannot be cut on the asked pictures: there is no mpeg4 encoder here that continues its stream"}},
    {"FLV sample rates", {}, {.format = 5}, {.audio = "libmp3lame", .sampleRate = 44100, .adjustments = {"sample rate 48000 -> 44100"}}},
    {"AC3 from 8 kHz", {}, {.format = 16, .sampleRate = 8000},
     {.video = "", .audio = "ac3", .sampleRate = 32000, .audioBitrate = 192000, .adjustments = {"sample rate 8000 -> 32000"}}},
    {"mono MP3 at 22.05 kHz", {}, {.format = FormatMP3, .sampleRate = 22050, .channels = 1},
     {.video = "", .sampleRate = 22050, .channels = 1, .audioBitrate = 128000}},
    {"six channels into MP3", {.channels = 6}, {.format = FormatMP3},
     {.channels = 2, .adjustments = {"channels 6 -> 2"}}},
    {"MP3 bit rate snapped", {}, {.format = FormatMP3, .audioKbps = 528},
     {.audioBitrate = 320000, .adjustments = {"audio bit rate 528 -> 320"}}},
    {"Vorbis ceiling per channel", {}, {.format = 14, .audioKbps = 480, .channels = 1},
     {.audio = "libvorbis", .channels = 1, .audioBitrate = 240000, .adjustments = {"audio bit rate 480 -> 240"}}},
    {"MP2 steps below 32 kHz", {}, {.format = 17, .sampleRate = 22050},
     {.audio = "mp2", .sampleRate = 22050, .audioBitrate = 160000, .adjustments = {"audio bit rate 192 -> 160"}}},
    {"unsigned 16-bit PCM refused", {}, {.format = FormatWAV, .audio = 18}, {.error = "WAV files cannot hold pcm_u16le audio"}},
    {"absurd picture size refused", {.width = 300000, .height = 300000}, {}, {.error = "too large"}},
    {"video only into an audio format", {.audio = false}, {.format = FormatMP3}, {.error = "no audio stream"}},
    {"MKV defaults", {}, {.format = FormatMKV},
     {.video = "libx264", .width = 1280, .height = 720, .bitrate = 0, .audio = "libopus", .sampleRate = 48000, .audioBitrate = 128000}},
    {"WebM defaults", {}, {.format = FormatWebM}, {.video = "libvpx-vp9", .bitrate = 0, .rateFactor = 32, .audio = "libopus"}},
    {"H.265 in MKV is a rate factor", {}, {.format = FormatMKV, .video = VideoHEVC}, {.video = "libx265", .bitrate = 0, .rateFactor = -1}},
    {"AV1 in WebM", {}, {.format = FormatWebM, .video = VideoAV1, .videoKbps = 1500}, {.video = "libsvtav1", .bitrate = 1500000}},
    {"H.264 chosen for MKV is a rate factor", {}, {.format = FormatMKV, .video = VideoAVC}, {.video = "libx264", .bitrate = 0}},
    {"FLAC in MKV keeps every bit", {.sampleRate = 96000}, {.format = FormatMKV, .audio = AudioFLAC},
     {.audio = "flac", .sampleRate = 96000, .audioBitrate = 0}},
    {"Opus from 44.1 kHz", {.sampleRate = 44100}, {.format = FormatMKV, .audio = AudioOpus, .audioKbps = 96},
     {.audio = "libopus", .sampleRate = 48000, .audioBitrate = 96000, .adjustments = {"sample rate 44100 -> 48000"}}},
    {"Opus ceiling per channel", {}, {.format = FormatMKV, .audio = AudioOpus, .audioKbps = 528, .channels = 1},
     {.channels = 1, .audioBitrate = 256000, .adjustments = {"audio bit rate 528 -> 256"}}},
    {"WebM refuses MP3 and says what it holds", {}, {.format = FormatWebM, .audio = 8},
     {.error = "WEBM files cannot hold libmp3lame audio. Choose another audio codec. WEBM files hold VP8, VP9 or AV1 video with Vorbis or Opus audio."}},
    {"WebM refuses H.265", {}, {.format = FormatWebM, .video = VideoHEVC}, {.error = "WEBM files cannot hold libx265 video"}},
    {"WebM refuses FLAC", {}, {.format = FormatWebM, .audio = AudioFLAC}, {.error = "WEBM files cannot hold flac audio"}},
    {"WebM takes the same codecs as its own", {}, {.format = FormatWebM, .video = VideoSame, .audio = AudioSame},
     {.video = "libvpx-vp9", .audio = "libopus", .adjustments = {"video encoded with the WEBM default", "audio encoded with the WEBM default"}}},
    {"MKV copies the same codecs", {}, {.format = FormatMKV, .video = VideoSame, .audio = AudioSame}, {.video = "copy", .audio = "copy"}},
    {"a script's frames take the format's own codecs",
     {.videoCodec = AV_CODEC_ID_RAWVIDEO, .lengthPrefixed = false, .audioCodec = AV_CODEC_ID_PCM_S16LE, .rendered = true},
     {.format = FormatAVI, .video = VideoSame, .audio = AudioSame},
     {.video = "mpeg4", .audio = "libmp3lame", .adjustments = {"video encoded with the AVI default: a script's pictures have no codec to keep",
                                                               "audio encoded with the AVI default: a script's sound has no codec to keep"}}},
    {"phone video turned upright", {.width = 1920, .height = 1080, .rotation = 90}, {},
     {.width = 1080, .height = 1920, .adjustments = {"picture turned 90 degrees"}}},
    {"upside down keeps its sides", {.rotation = 180}, {}, {.width = 1280, .height = 720, .adjustments = {"picture turned 180 degrees"}}},
    {"rotated odd sides", {.width = 161, .height = 121, .rotation = 270}, {.format = FormatAVI, .video = 4},
     {.width = 122, .height = 162, .adjustments = {"picture turned 270 degrees", "video size 121x161 -> 122x162"}}},
    {"a rotated copy is not turned", {.rotation = 90}, {.video = VideoSame, .audio = AudioSame}, {.video = "copy"}},
    {"10-bit HEVC into 8-bit MPEG-4", {.pixel = AV_PIX_FMT_YUV420P10LE, .videoCodec = AV_CODEC_ID_HEVC}, {.format = FormatAVI, .video = 4},
     {.video = "mpeg4", .pixel = "yuv420p", .adjustments = {"pixel format yuv420p10le -> yuv420p"}}},
    {"10-bit HEVC into H.265 plays everywhere", {.pixel = AV_PIX_FMT_YUV420P10LE, .videoCodec = AV_CODEC_ID_HEVC},
     {.format = FormatMKV, .video = VideoHEVC}, {.video = "libx265", .pixel = "yuv420p", .adjustments = {"pixel format yuv420p10le -> yuv420p"}}},
    {"192 kHz FLAC into MP3", {.audioCodec = AV_CODEC_ID_FLAC, .sampleRate = 192000}, {.format = FormatMP3},
     {.video = "", .audio = "libmp3lame", .sampleRate = 48000, .adjustments = {"sample rate 192000 -> 48000"}}},
    // A target size decides the video rate from what the audio leaves, in two passes where
    // the encoder has them; the scenario's rate limits and qualities give way.
    {"target size with x264", {}, {.targetMB = 50},
     {.video = "libx264", .maxRate = 0, .minRate = 0, .rateFactor = -1, .audioBitrate = 128000,
      .note = "Target size 50 MB: video ", .twoPass = int(TwoPass::X264)}},
    {"target size over a quality preset", {}, {.format = FormatMPEG, .video = 7, .ratePreset = 19, .targetMB = 50},
     {.video = "mpeg2video", .qMin = 0, .qMax = 0, .quantizer = 0, .note = "two passes", .twoPass = int(TwoPass::Stats)}},
    {"target size with VP9", {}, {.format = FormatWebM, .targetMB = 50},
     {.video = "libvpx-vp9", .rateFactor = -1, .twoPass = int(TwoPass::StatsAtEnd)}},
    {"target size with HEVC", {}, {.format = FormatMKV, .video = VideoHEVC, .targetMB = 50},
     {.video = "libx265", .rateFactor = -1, .twoPass = int(TwoPass::X265)}},
    {"target size with Theora: one capped pass", {}, {.format = 11, .video = 13, .targetMB = 50},
     {.video = "libtheora", .note = "one pass (libtheora has no first pass)", .twoPass = int(TwoPass::None)}},
    {"target size encodes the same codec", {}, {.format = FormatMKV, .video = VideoSame, .targetMB = 50},
     {.video = "libx264", .adjustments = {"video encoded again with libx264: the settings change it"},
      .twoPass = int(TwoPass::X264)}},
    {"target size too small for the picture", {}, {.targetMB = 1},
     {.error = "for the video of 60.0 s; 1280x720 video needs at least 230 kb/s. Choose a larger target size."}},
    {"audio target: the nearest lower MP3 rate", {.video = false}, {.format = FormatMP3, .targetMB = 1},
     {.audio = "libmp3lame", .audioBitrate = 128000, .note = "audio 128 kb/s (libmp3lame takes no rate nearer 139 kb/s"}},
    {"audio target too small", {.video = false}, {.format = FormatMP3, .targetMB = 0.1, .seconds = 600},
     {.error = "libmp3lame takes at least 32 kb/s"}},
    {"audio target ignored for PCM", {.video = false}, {.format = FormatWAV, .targetMB = 1},
     {.audio = "pcm_s16le", .adjustments = {"Target size 1 MB ignored: pcm_s16le audio has no bit rate to choose"}}},
};

// Builds the planner's input. A stream flagged off stays an empty optional, which is how "video
// only into an audio format" has no sound.
SourceStreams sourceOf(const Source &s, double seconds)
{
    SourceStreams streams;
    if (s.video)
        streams.video = VideoSource{s.videoCodec, s.width, s.height, s.pixel, s.fps, int64_t(s.videoKbps) * 1000, 0, s.lengthPrefixed,
                                    s.rotation};
    if (s.audio)
        streams.audio = AudioSource{s.audioCodec, s.sampleRate, AV_SAMPLE_FMT_FLTP, s.channels, 0};
    // The length feeds the target-size rates and the "60.0 s" in the refusal text.
    streams.seconds = seconds;
    streams.rendered = s.rendered;
    return streams;
}

// Writes each Ask value into RunSettings. Choices not in Ask, such as the frame-rate, audio-rate
// and sample presets, keep the defaults of a fresh RunSettings.
RunSettings settingsOf(const Ask &a)
{
    RunSettings set;
    // choices is indexed by the EngineChoice value, so each line sets one drop-down.
    set.choices[int(EngineChoice::OutputFormat)] = a.format;
    set.choices[int(EngineChoice::VideoCodec)] = a.video;
    set.choices[int(EngineChoice::AudioCodec)] = a.audio;
    set.choices[int(EngineChoice::VideoResolution)] = a.resolution;
    set.choices[int(EngineChoice::VideoRatePreset)] = a.ratePreset;
    set.choices[int(EngineChoice::VideoAspect)] = a.aspect;
    // A reference, so the assignments below land in set.numbers rather than in a copy.
    EngineNumbers &n = set.numbers;
    n.VideoBitrate = a.videoKbps;
    n.VideoMaxRate = a.maxKbps;
    n.VideoMinRate = a.minKbps;
    n.VideoBufferSize = a.bufferKbit;
    n.VideoQMin = a.qMin;
    n.VideoQMax = a.qMax;
    n.VideoFrameRate = a.fps;
    n.AudioBitrate = a.audioKbps;
    n.AudioSampleRate = a.sampleRate;
    n.AudioChannels = a.channels;
    // The range start and the exact-cut flag live in the run part of the settings, not in the
    // numbers.
    set.run.RangeStart = a.rangeStart;
    set.run.ExactCut = a.exactCut;
    n.TargetSizeMB = a.targetMB;
    return set;
}

// Reduces a stream plan to the text the tables use: a null QString when there is no plan, "copy"
// when it is copied, and otherwise the encoder's name.
template <class Plan> QString streamName(const std::optional<Plan> &plan)
{
    if (!plan)
        return QString();
    // Dereferences codec only for plans that are not copies, so a copied plan needs no encoder.
    return plan->copy ? QStringLiteral("copy") : QString::fromLatin1(plan->codec->name);
}

// One field of the run settings set away from its default, and how the log tells it.
struct Told {
    // This becomes the data tag of describeTellsEveryField.
    const char *name;
    // A captureless lambda converts to this plain function pointer. It changes one field of a
    // default RunSettings.
    void (*set)(RunSettings &);
    // Text that the single changed line of the description must contain. Several fields share a
    // line, so it is often only part of a line.
    const char *line;
};
// Each entry moves exactly one field off its default. The test demands that exactly one line of
// describe() then differs, so two fields on one line (min and max rate, qmin and qmax) are told
// apart by their substrings.
const Told toldFields[] = {
    {"source", [](RunSettings &s) { s.run.SourceFile = "/media/Trip.mp4"; }, " * source: /media/Trip.mp4"},
    {"range start", [](RunSettings &s) { s.run.RangeStart = 5; }, "   + range: start 5 s, length to the end, size limit none"},
    {"range length", [](RunSettings &s) { s.run.RangeLength = 7; }, "   + range: start 0 s, length 7 s, size limit none"},
    {"size limit", [](RunSettings &s) { s.run.RangeSizeMB = 3; }, "   + range: start 0 s, length to the end, size limit 3 MB"},
    {"destination", [](RunSettings &s) { s.run.DestinationFile = "/out/1.avi"; }, " * destination: /out/1.avi"},
    {"overwrite", [](RunSettings &s) { s.run.OverwriteOutput = true; }, "   + overwrite: yes, replaceable file: none"},
    {"replaceable file", [](RunSettings &s) { s.run.ReplaceableFile = FileIdentity{2049, 77}; },
     "   + overwrite: no, replaceable file: device 2049 inode 77"},
    {"format", [](RunSettings &s) { s.choices[int(EngineChoice::OutputFormat)] = FormatMP4; }, " * format: 7 \"MP4 - MPEG4 Container\""},
    {"video codec", [](RunSettings &s) { s.choices[int(EngineChoice::VideoCodec)] = 7; }, " * video: codec 7 \"MPEG-2 (DVD)\""},
    {"resolution", [](RunSettings &s) { s.choices[int(EngineChoice::VideoResolution)] = 16; },
     "resolution 16 \"640x480 - FullScreen (PC)\""},
    {"aspect", [](RunSettings &s) { s.choices[int(EngineChoice::VideoAspect)] = 8; }, "aspect 8 \"16:9\""},
    {"video rate preset", [](RunSettings &s) { s.choices[int(EngineChoice::VideoRatePreset)] = 12; },
     "   + rate: preset 12 \"Avg/Max 700/1400 kbps (VCD Compliant)\""},
    {"video bitrate", [](RunSettings &s) { s.numbers.VideoBitrate = 1200; }, "bitrate 1200 kb/s, min auto"},
    {"video min rate", [](RunSettings &s) { s.numbers.VideoMinRate = 100; }, "min 100 kb/s"},
    {"video max rate", [](RunSettings &s) { s.numbers.VideoMaxRate = 2400; }, "max 2400 kb/s"},
    {"video buffer", [](RunSettings &s) { s.numbers.VideoBufferSize = 1835; }, "buffer 1835 kbit"},
    {"qmin", [](RunSettings &s) { s.numbers.VideoQMin = 2; }, "qmin 2,"},
    {"qmax", [](RunSettings &s) { s.numbers.VideoQMax = 31; }, "qmax 31"},
    {"fps preset", [](RunSettings &s) { s.choices[int(EngineChoice::VideoFPSPreset)] = 9; },
     "   + frame rate: preset 9 \"29.97 fps (NTSC TV)\", auto"},
    {"frame rate", [](RunSettings &s) { s.numbers.VideoFrameRate = 12.5; }, "   + frame rate: preset 1 \"As Default\", 12.5 fps"},
    {"picture size", [](RunSettings &s) { s.numbers.VideoWidth = 640, s.numbers.VideoHeight = 360; }, "   + picture size: 640x360"},
    {"audio codec", [](RunSettings &s) { s.choices[int(EngineChoice::AudioCodec)] = 8; }, " * audio: codec 8 \"MP3 (LAME)\""},
    {"channels", [](RunSettings &s) { s.numbers.AudioChannels = 1; }, "channels mono"},
    {"audio rate preset", [](RunSettings &s) { s.choices[int(EngineChoice::AudioRatePreset)] = 8; },
     "   + rate: preset 8 \"288  kbps\", bitrate auto"},
    {"audio bitrate", [](RunSettings &s) { s.numbers.AudioBitrate = 192; }, "   + rate: preset 1 \"As Default\", bitrate 192 kb/s"},
    {"sample preset", [](RunSettings &s) { s.choices[int(EngineChoice::AudioSamplePreset)] = 6; },
     "   + sample rate: preset 6 \"44.1 KHz (CD)\", auto"},
    {"sample rate", [](RunSettings &s) { s.numbers.AudioSampleRate = 22050; }, "   + sample rate: preset 1 \"As Default\", 22050 Hz"},
    {"target size", [](RunSettings &s) { s.numbers.TargetSizeMB = 1.5; }, " * target size: 1.5 MB"},
    {"SSIM target", [](RunSettings &s) { s.numbers.TargetSSIM = 0.985; }, " * quality: SSIM target 0.985, setting none"},
    {"quality setting", [](RunSettings &s) { s.numbers.VideoQuality = 23.5; }, " * quality: SSIM target none, setting 23.5"},
    {"title", [](RunSettings &s) { s.run.MetaTitle = "Part 2"; }, " * tags: title \"Part 2\", author \"\""},
    {"author", [](RunSettings &s) { s.run.MetaAuthor = "Me"; }, "author \"Me\""},
    {"comment", [](RunSettings &s) { s.run.MetaComment = "as typed"; }, "comment \"as typed\""},
    {"codec threads", [](RunSettings &s) { s.run.CodecThreads = 2; }, " * codec threads: 2"},
    {"exact cut", [](RunSettings &s) { s.run.ExactCut = true; }, " * cut on the asked pictures: yes"},
    {"streams left out", [](RunSettings &s) { s.run.UnchosenStreams = QStringLiteral("1,3"); }, " * streams left out: 1,3"},
    {"segments", [](RunSettings &s) { s.run.SegmentFolder = "/w/row-1", s.run.SegmentsDone = {0, 1}; }, " * segments: in \"/w/row-1\", 2 done"},
};

// Every stream of a source, as "kind codec [language]"; the first video and the first
// audio are the main ones.
using Streams = std::vector<const char *>;
// Seven streams, indexed 0 to 6 in this order. The first two are the main video and the main
// audio.
const Streams fullSource = {"video h264", "audio aac eng", "audio ac3 deu", "subtitle subrip eng", "subtitle dvd_subtitle deu",
                            "attachment ttf", "data bin_data"};

// One row of planStreams. The source is given as "kind codec [language]" texts, and expect lists
// the result per stream in the same order.
struct StreamCase {
    const char *name;
    Ask ask;
    Streams source;
    // The chapter count copied into SourceStreams. A case may put one more entry in expect after
    // the streams to name the chapters' loss, as the MP3 case does.
    int chapters;
    // Per stream: "copy", "encode <encoder>", "drop: <part of the reason>" for a loss the log
    // names, "asked: <part of the reason>" for what the scenario leaves out.
    std::vector<const char *> expect;
    int audioChannels = 0; // of every encoded sound track (0 = unchecked)
    const char *unchosen = ""; // the streams the user unticked
};

// Each expect list has one entry per source stream, plus an optional chapters entry. Its "drop:"
// entries must appear in the same order as the plan's leftOut list.
const StreamCase streamCases[] = {
    {"MKV holds everything the same codecs copy", {.format = FormatMKV, .video = VideoSame, .audio = AudioSame}, fullSource, 3,
     {"copy", "copy", "copy", "copy", "copy", "copy", "drop: data streams are not carried"}},
    {"MP4 takes text subtitles as mov_text", {.video = VideoSame, .audio = AudioSame}, fullSource, 3,
     {"copy", "copy", "copy", "encode mov_text", "drop: MP4 files hold text subtitles only", "drop: MP4 files cannot hold attachments",
      "drop: data streams"}},
    {"MOV as MP4", {.format = 4, .video = VideoSame, .audio = AudioSame}, {"video h264", "subtitle subrip", "subtitle mov_text"}, 0,
     {"copy", "encode mov_text", "copy"}},
    {"WebM encodes every track and writes WebVTT", {.format = FormatWebM}, fullSource, 0,
     {"encode libvpx-vp9", "encode libopus", "encode libopus", "encode webvtt", "drop: WEBM files cannot hold dvd_subtitle subtitles",
      "drop: WEBM files cannot hold attachments", "drop: data streams"}},
    {"MKV turns MP4 text into its own", {.format = FormatMKV, .video = VideoSame, .audio = AudioSame},
     {"video h264", "subtitle mov_text"}, 0, {"copy", "encode ass"}},
    {"the sound settings apply to every track", {.format = FormatMKV, .video = VideoSame, .audio = AudioSame, .channels = 1},
     {"video h264", "audio aac eng", "audio ac3 deu"}, 0, {"copy", "encode aac", "encode ac3"}, 1},
    {"MP3 holds one sound track, no subtitles, no chapters", {.format = FormatMP3}, {"video h264", "audio aac", "audio aac", "subtitle subrip"},
     2, {"asked: MP3 files hold no video", "encode libmp3lame", "drop: MP3 files hold one sound track",
         "drop: MP3 files cannot hold subrip subtitles", "drop: 2 chapters left out: MP3 files cannot hold chapters"}},
    {"no sound asked: no track is a loss", {.format = FormatMKV, .video = VideoSame, .audio = AudioEmpty},
     {"video h264", "audio aac", "audio aac"}, 0, {"copy", "asked: leaves the sound out", "asked: leaves the sound out"}},
    {"AVI refuses text subtitles", {.format = FormatAVI, .video = 4, .audio = AudioSame}, {"video h264", "audio aac", "subtitle ass"}, 0,
     {"encode mpeg4", "copy", "drop: AVI files cannot hold ass subtitles"}},
    {"a further video is only copied", {.format = FormatMKV}, {"video h264", "video h264", "audio aac"}, 0,
     {"encode libx264", "drop: a further video stream is only copied", "encode libopus"}},
    {"a further video beside a copy", {.format = FormatMKV, .video = VideoSame, .audio = AudioSame}, {"video h264", "video h264", "audio aac"},
     0, {"copy", "copy", "copy"}},
    {"a cover picture is named as lost", {.format = FormatMP4, .video = VideoSame, .audio = AudioSame}, {"audio mp3", "cover mjpeg"}, 0,
     {"copy", "drop: cover pictures are not carried"}},
    {"unticked tracks are left out as not chosen", {.format = FormatMKV, .video = VideoSame, .audio = AudioSame},
     {"video h264", "audio aac eng", "audio ac3 deu", "subtitle subrip"}, 0, {"copy", "copy", "drop: not chosen", "drop: not chosen"}, 0,
     "2,3"},
    {"an unticked video leaves the sound alone", {.format = FormatMKV, .video = VideoSame, .audio = AudioSame},
     {"video h264", "audio aac"}, 0, {"drop: not chosen", "copy"}, 0, "0"},
};

// Stream choices the planning refuses, and why.
const struct {
    // This becomes the data tag of streamChoiceRefusals.
    const char *name;
    Streams source;
    // The unticked stream indices as raw text. "1;x" is a text the parser cannot read.
    const char *unchosen;
    // Part of the refusal text the planner must return.
    const char *error;
} choiceRefusals[] = {
    {"every picture and sound unticked", {"video h264", "audio aac", "audio aac", "subtitle subrip"}, "0,1,2",
     "Every video and sound stream of the source is unticked"},
    {"a cover picture is no picture to keep", {"audio mp3", "cover mjpeg"}, "0", "Every video and sound stream"},
    {"a damaged choice", {"video h264", "audio aac"}, "1;x", "cannot be read: \"1;x\""},
};

// Turns the text list into SourceStreams. It starts from sourceOf's defaults over 60 s, then
// clears the main video and audio so that they come only from the list.
SourceStreams streamsOf(const Streams &list, int chapters)
{
    SourceStreams source = sourceOf(Source{}, 60);
    source.video.reset();
    source.audio.reset();
    // Chapters are counted but carry no content here.
    source.chapters = chapters;
    for (const char *text : list) {
        const QStringList words = QString::fromLatin1(text).split(QLatin1Char(' '));
        StreamSource stream;
        // A stream's index is its position in the list, which planStreams relies on when it
        // compares choice.index with i.
        stream.index = int(source.streams.size());
        // "cover" maps to video but is flagged below. Any first word not listed, such as "data",
        // becomes a data stream.
        stream.type = words[0] == QLatin1String("attachment") ? AVMEDIA_TYPE_ATTACHMENT
                      : words[0] == QLatin1String("video") || words[0] == QLatin1String("cover") ? AVMEDIA_TYPE_VIDEO
                      : words[0] == QLatin1String("audio")    ? AVMEDIA_TYPE_AUDIO
                      : words[0] == QLatin1String("subtitle") ? AVMEDIA_TYPE_SUBTITLE
                                                              : AVMEDIA_TYPE_DATA;
        // An unknown codec name gives a null descriptor, and the stream then gets
        // AV_CODEC_ID_NONE.
        const AVCodecDescriptor *codec = avcodec_descriptor_get_by_name(qPrintable(words[1]));
        stream.codec = codec ? codec->id : AV_CODEC_ID_NONE;
        // An empty text when no language word follows.
        stream.language = words.value(2);
        stream.cover = words[0] == QLatin1String("cover");
        // Each sound track gets its own 48 kHz stereo AudioSource at 192 kb/s, so later tracks
        // carry parameters of their own.
        if (stream.type == AVMEDIA_TYPE_AUDIO)
            stream.audio = AudioSource{stream.codec, 48000, AV_SAMPLE_FMT_FLTP, 2, 192000};
        // Only the first video that is not a cover becomes the main video. A cover never does,
        // which is why a source of MP3 plus cover has no picture to keep.
        if (stream.type == AVMEDIA_TYPE_VIDEO && !stream.cover && !source.video) {
            // The main video's parameters are fixed at 1280x720, yuv420p, 25 fps; only the codec
            // comes from the list.
            source.video = VideoSource{stream.codec, 1280, 720, AV_PIX_FMT_YUV420P, {25, 1}, 0, 0, true, 0};
            source.videoIndex = stream.index;
        }
        // The first sound track becomes the main audio, and later tracks stay only in streams.
        if (stream.type == AVMEDIA_TYPE_AUDIO && !source.audio) {
            source.audio = stream.audio;
            source.audioIndex = stream.index;
        }
        source.streams.push_back(stream);
    }
    return source;
}

} // namespace

// Checks the planning step with no files for most cases. Rows are indices into the tables above,
// so each table entry is one data row.
class tst_engine_plan : public QObject {
    Q_OBJECT

private slots:
    // The log's block tells every field of a run's settings, each where it belongs: set
    // away from its default, the field's line tells the new value, and only that line changes.
    void describeTellsEveryField_data()
    {
        // The index is the only column. Data tags come from the table's names.
        QTest::addColumn<int>("index");
        for (size_t i = 0; i < std::size(toldFields); ++i)
            QTest::newRow(toldFields[i].name) << int(i);
    }
    void describeTellsEveryField()
    {
        QFETCH(int, index);
        const Told &told = toldFields[index];
        // The baseline is the description of an all-default RunSettings, split into its lines.
        const QStringList before = RunSettings().describe().split(QLatin1Char('\n'));
        RunSettings settings;
        told.set(settings);
        const QStringList after = settings.describe().split(QLatin1Char('\n'));
        // A changed field must alter an existing line rather than add or remove one, so the line
        // counts must match.
        QCOMPARE(after.size(), before.size());
        QStringList changed;
        for (qsizetype i = 0; i < after.size(); ++i) {
            // Every line of the block is either an item (" * ") or a sub-item ("   + "), whatever
            // field is set.
            QVERIFY2(after[i].startsWith(QLatin1String(" * ")) || after[i].startsWith(QLatin1String("   + ")), qPrintable(after[i]));
            if (after[i] != before[i])
                changed << after[i];
        }
        // Exactly one line may differ. Any wider change shows that the field leaks into another
        // line.
        QCOMPARE(changed.size(), 1);
        QVERIFY2(changed[0].contains(QLatin1String(told.line)), qPrintable(changed[0]));
    }

    void plan_data()
    {
        QTest::addColumn<int>("index");
        // Rows are named after the cases, so a failure shows the case's name.
        for (size_t i = 0; i < std::size(cases); ++i)
            QTest::newRow(cases[i].name) << int(i);
    }

    void plan()
    {
        QFETCH(int, index);
        const Case &c = cases[index];
        const Expect &e = c.expect;
        // The plan is built from the case's source, using ask.seconds as the length, and from the
        // mapped settings.
        const ConvertPlan p = planConversion(sourceOf(c.source, c.ask.seconds), settingsOf(c.ask));
        // The adjustments are joined into one text so that each expected piece can be searched for
        // anywhere in it.
        const QString adjustments = p.adjustments.join(QStringLiteral(" | "));

        if (!e.error.isEmpty()) {
            // A refusal needs a non-zero code and a text holding the expected part.
            QVERIFY2(p.errorCode != 0 && p.errorText.contains(e.error), qPrintable(p.errorText));
            // A refused plan carries no stream plans.
            QVERIFY(!p.video && !p.audio);
            return;
        }
        QVERIFY2(p.errorCode == 0, qPrintable(p.errorText));
        QVERIFY(p.muxer);
        // An empty expected note is contained in any text, so this check passes for cases that
        // name no note.
        QVERIFY2(p.note.contains(e.note), qPrintable(p.note));
        // Dereferences the video plan, so a case giving twoPass must plan video.
        if (e.twoPass != -1)
            QCOMPARE(int(p.video->twoPass), e.twoPass);
        // An empty expected list means the plan must report no adjustment at all.
        if (e.adjustments.isEmpty())
            QVERIFY2(p.adjustments.isEmpty(), qPrintable(adjustments));
        for (const QString &wanted : e.adjustments)
            QVERIFY2(adjustments.contains(wanted), qPrintable(QStringLiteral("missing \"%1\" in: %2").arg(wanted, adjustments)));

        // isNull rather than isEmpty: a default Expect skips the check, while an explicit ""
        // asserts that there is no video plan, since streamName then returns an empty text.
        if (!e.video.isNull())
            QCOMPARE(streamName(p.video), e.video);
        // Also dereferences the video plan; only exact-cut cases set this.
        if (e.exactCut != -1)
            QCOMPARE(p.video->exactCut, e.exactCut == 1);
        // Only an encoded stream has sizes, rates and quantizers to check. A copy keeps the
        // source's.
        if (p.video && !p.video->copy) {
            const VideoPlan &v = *p.video;
            QStringList wrong;
            // Collects every mismatch before failing, so one run lists all wrong values. An
            // expected -1 skips that value.
            const auto check = [&wrong](const char *what, int64_t actual, int64_t expected) {
                if (expected != -1 && actual != expected)
                    wrong << QStringLiteral("%1 %2, expected %3").arg(QLatin1String(what)).arg(actual).arg(expected);
            };
            check("width", v.width, e.width);
            check("height", v.height, e.height);
            check("picture height", v.pictureHeight, e.pictureHeight);
            check("bit rate", v.bitrate, e.bitrate);
            check("maximum rate", v.maxRate, e.maxRate);
            check("minimum rate", v.minRate, e.minRate);
            check("buffer", v.bufferSize, e.buffer);
            check("qmin", v.qMin, e.qMin);
            check("qmax", v.qMax, e.qMax);
            check("quantizer", v.fixedQuantizer, e.quantizer);
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
            // av_q2d turns the planned rational rate into a double for the tolerant comparison.
            if (e.fps > 0)
                QVERIFY2(std::abs(av_q2d(v.frameRate) - e.fps) < 1e-6, qPrintable(QString::number(av_q2d(v.frameRate))));
            if (e.rateFactor > -2)
                QCOMPARE(v.rateFactor, e.rateFactor);
            // The planned pixel format is compared by its FFmpeg name, for example "yuv420p".
            if (!e.pixel.isEmpty())
                QCOMPARE(QString::fromLatin1(av_get_pix_fmt_name(v.pixel)), e.pixel);
        }
        if (!e.audio.isNull())
            QCOMPARE(streamName(p.audio), e.audio);
        // Only encoded sound has a planned rate, layout, bit rate and sample format.
        if (p.audio && !p.audio->copy) {
            const AudioPlan &a = *p.audio;
            if (e.sampleRate != -1)
                QCOMPARE(a.sampleRate, e.sampleRate);
            if (e.channels != -1)
                QCOMPARE(a.layout.channels(), e.channels);
            if (e.audioBitrate != -1)
                QCOMPARE(a.bitrate, e.audioBitrate);
            // The encoder takes the sample format planned for it.
            bool formatTaken = !a.codec->sample_fmts;
            for (const AVSampleFormat *f = a.codec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f)
                formatTaken |= *f == a.format;
            QVERIFY(formatTaken);
        }
    }

    // Per source stream: copied, encoded (with which encoder) or dropped with its reason;
    // every loss the scenario did not ask for is named for the log, and nothing else is.
    void planStreams_data()
    {
        // The index is the only column, as in the other data functions.
        QTest::addColumn<int>("index");
        for (size_t i = 0; i < std::size(streamCases); ++i)
            QTest::newRow(streamCases[i].name) << int(i);
    }
    void planStreams()
    {
        QFETCH(int, index);
        const StreamCase &c = streamCases[index];
        RunSettings settings = settingsOf(c.ask);
        // The unticked streams are set separately because Ask has no field for them.
        settings.run.UnchosenStreams = QLatin1String(c.unchosen);
        const ConvertPlan p = planConversion(streamsOf(c.source, c.chapters), settings);
        QVERIFY2(p.errorCode == 0, qPrintable(p.errorText));
        // There is one choice per source stream; chapters have no entry.
        QCOMPARE(p.streams.size(), c.source.size());
        QStringList losses;
        // This walks expect, which may hold one more entry than there are streams, for the
        // chapters.
        for (size_t i = 0; i < c.expect.size(); ++i) {
            const QString expected = QString::fromLatin1(c.expect[i]);
            // Drop entries are gathered before the bounds check, so the trailing chapters loss is
            // also counted.
            if (expected.startsWith(QLatin1String("drop: ")))
                losses << expected.mid(6);
            if (i >= p.streams.size())
                continue; // the chapters
            const StreamChoice &choice = p.streams[i];
            // The choices must come in source order, with indices matching positions.
            QCOMPARE(choice.index, int(i));
            QString actual;
            switch (choice.action) {
            case StreamAction::Copy:
                actual = QStringLiteral("copy");
                break;
            case StreamAction::Encode:
                actual = QStringLiteral("encode ") + QLatin1String(choice.codec->name);
                break;
            case StreamAction::Drop:
                // Drops are split into those the settings asked for ("asked:"), which stay out of
                // the log, and losses ("drop:").
                actual = (choice.asked ? QStringLiteral("asked: ") : QStringLiteral("drop: ")) + choice.reason;
                break;
            }
            // Without ": " the result must match exactly, as with "copy". Otherwise the prefix up
            // to ": " must match and the reason must contain the rest, so "drop: data streams"
            // accepts a longer reason.
            const qsizetype colon = expected.indexOf(QLatin1String(": "));
            QVERIFY2(colon < 0 ? actual == expected : actual.startsWith(expected.left(colon + 2)) && actual.contains(expected.mid(colon + 2)),
                     qPrintable(QStringLiteral("stream %1: %2, expected %3").arg(i).arg(actual, expected)));
            // Only encoded sound tracks are checked, and only when the case gives a channel count.
            if (c.audioChannels && choice.type == AVMEDIA_TYPE_AUDIO && choice.action == StreamAction::Encode) {
                // Stream 1 is the main audio in the one case that sets audioChannels. Its plan is
                // p.audio, while the other tracks carry their own choice.audio.
                const AudioPlan &audio = choice.index == 1 ? *p.audio : *choice.audio;
                QCOMPARE(audio.layout.channels(), c.audioChannels);
            }
        }
        // Each loss is named once, with its stream's kind, codec and language.
        QCOMPARE(p.leftOut.size(), losses.size());
        // The losses must appear in the log in the order the expect list names them.
        for (qsizetype i = 0; i < losses.size(); ++i)
            QVERIFY2(p.leftOut[i].contains(losses[i]), qPrintable(p.leftOut[i]));
        // Each stream loss must read "stream N (kind codec[, language]) left out: ". The chapters
        // loss has its own wording and is excluded.
        for (const QString &loss : p.leftOut)
            if (!loss.contains(QLatin1String("chapters")))
                QVERIFY2(QRegularExpression(QStringLiteral("^stream \\d+ \\([\\w ]+ \\w+(, \\w+)?\\) left out: ")).match(loss).hasMatch(),
                         qPrintable(loss));
    }

    void streamChoiceRefusals_data()
    {
        // The index is the only column.
        QTest::addColumn<int>("index");
        for (size_t i = 0; i < std::size(choiceRefusals); ++i)
            QTest::newRow(choiceRefusals[i].name) << int(i);
    }
    void streamChoiceRefusals()
    {
        QFETCH(int, index);
        const auto &c = choiceRefusals[index];
        // MKV with the same codecs, so that only the stream choice can cause a refusal.
        RunSettings settings = settingsOf({.format = FormatMKV, .video = VideoSame, .audio = AudioSame});
        settings.run.UnchosenStreams = QLatin1String(c.unchosen);
        const ConvertPlan p = planConversion(streamsOf(c.source, 0), settings);
        // Every refusal here is a settings error, whatever its reason.
        QCOMPARE(p.errorCode, int(ErrorSettings));
        QVERIFY2(p.errorText.contains(QLatin1String(c.error)), qPrintable(p.errorText));
        // A refused choice leaves no video, audio or per-stream plan.
        QVERIFY(!p.video && !p.audio && p.streams.empty());
    }

    // A real file with two sound tracks: an unticked main stream gives way to the next
    // ticked one of its kind, and every unticked stream is dropped and named for the log.
    void chosenStreamsOfAFile_data()
    {
        // The unticked indices as the user gives them. An empty text unticks nothing.
        QTest::addColumn<QString>("unchosen");
        // The expected main video and audio indices; -1 means no main stream of that kind.
        QTest::addColumn<int>("video");
        QTest::addColumn<int>("audio");
        QTest::newRow("every stream") << QString() << 0 << 1;
        QTest::newRow("second track unticked") << QStringLiteral("2") << 0 << 1;
        QTest::newRow("first track unticked") << QStringLiteral("1") << 0 << 2;
        QTest::newRow("video and first track unticked") << QStringLiteral("0,1") << -1 << 2;
        QTest::newRow("both tracks unticked") << QStringLiteral("1,2") << 0 << -1;
    }
    void chosenStreamsOfAFile()
    {
        QFETCH(QString, unchosen);
        QFETCH(int, video);
        QFETCH(int, audio);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("two tracks.mkv"));
        // The clip holds three streams in map order: video 0, sound 1 at 440 Hz and sound 2 at 880
        // Hz.
        QVERIFY(enginetest::makeClip(path, {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=1", "-f", "lavfi", "-i",
                                            "sine=frequency=440:duration=1", "-f", "lavfi", "-i", "sine=frequency=880:duration=1",
                                            "-map", "0", "-map", "1", "-map", "2", "-c:v", "mpeg4", "-c:a", "mp2"}));
        av::InputPtr input;
        MediaProbe::Interrupt interrupt;
        // openInput returns 0 when the file opens.
        QCOMPARE(MediaProbe::openInput(path, input, interrupt), 0);
        QCOMPARE(int(input->nb_streams), 3);
        // The probe's best streams and the unticked text are handed in together. The expected
        // indices show an unticked best stream giving way to the next ticked one of its kind, or
        // to -1.
        const SourceStreams source = SourceStreams::read(input.get(), MediaProbe::bestVideoStream(input.get()),
                                                         MediaProbe::bestAudioStream(input.get()), unchosen);
        QCOMPARE(source.videoIndex, video);
        QCOMPARE(source.audioIndex, audio);

        RunSettings settings = settingsOf({.format = FormatMKV, .video = VideoSame, .audio = AudioSame});
        settings.run.UnchosenStreams = unchosen;
        const ConvertPlan p = planConversion(source, settings);
        QVERIFY2(p.errorCode == 0, qPrintable(p.errorText));
        // A stream plan exists exactly when a main stream of its kind was found.
        QCOMPARE(bool(p.video), video >= 0);
        QCOMPARE(bool(p.audio), audio >= 0);
        // Dereferenced without a check, which holds because every row's text parses. The first
        // row's zero losses rely on the empty text giving an empty list.
        const QList<int> dropped = *ParseStreamChoice(unchosen);
        QCOMPARE(p.leftOut.size(), dropped.size());
        QCOMPARE(p.streams.size(), size_t(3));
        for (const StreamChoice &choice : p.streams) {
            // A stream that is still ticked is copied, since the settings keep the same codecs in
            // MKV.
            if (!dropped.contains(choice.index)) {
                QCOMPARE(int(choice.action), int(StreamAction::Copy));
                continue;
            }
            QCOMPARE(int(choice.action), int(StreamAction::Drop));
            QVERIFY(!choice.asked);
            // leftOut is indexed by the stream's position in the unticked list, which works
            // because each row lists its indices in ascending order, the same order the streams
            // are dropped.
            QVERIFY2(p.leftOut[dropped.indexOf(choice.index)].startsWith(QStringLiteral("stream %1 (").arg(choice.index)) &&
                         p.leftOut[dropped.indexOf(choice.index)].endsWith(QLatin1String("left out: not chosen in the item's streams")),
                     qPrintable(p.leftOut.join(QLatin1Char('|'))));
        }
    }
};

// Runs the tests without a GUI application. The .moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(tst_engine_plan)
#include "tst_engine_plan.moc"

#pragma once
// The planning step of a run: what the source holds, the chosen table rows and the
// settings decide every size, rate, format and rate-control value before anything is
// opened for writing. No decoding, filtering or encoding happens here, so each rule can
// be checked on its own.
#include "platform/media/AvPtr.h"
#include "platform/engine/EnginePresets.h"
#include "platform/engine/RunSettings.h"

#include <optional>
#include <vector>
#include <QString>
#include <QStringList>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libavutil/samplefmt.h>
}

// Error codes of ConvertError. 6 is left out: callers treat it as a warning.
enum EngineErrorCode {
    ErrorSource = 1,       // the source cannot be opened or read
    ErrorSettings = 2,     // the settings cannot be met by the chosen format or codec
    ErrorOutput = 3,       // the destination cannot be written
    ErrorCodec = 4,        // decoding, filtering or encoding failed
    ErrorVerify = 5,       // the finished file does not read back as expected
    ErrorDestination = 7,  // the destination exists and may not be replaced
    ErrorWrite = 8,        // the disk refused a write: no space, no permission, read-only, I/O error
};

// The source streams as the planning step sees them.
struct VideoSource {
    AVCodecID codec = AV_CODEC_ID_NONE;
    int width = 0, height = 0;
    AVPixelFormat pixel = AV_PIX_FMT_NONE;
    AVRational frameRate{0, 0};  // the stream's average rate, else its base rate
    int64_t bitrate = 0;         // the stream's, 0 when unknown
    int64_t fileBitrate = 0;     // the whole file's, 0 when unknown
    bool lengthPrefixed = false; // H.264/HEVC units as MP4 stores them
    int rotation = 0;            // degrees clockwise the stored picture turns to stand upright
};

struct AudioSource {
    AVCodecID codec = AV_CODEC_ID_NONE;
    int sampleRate = 0;
    AVSampleFormat format = AV_SAMPLE_FMT_NONE;
    int channels = 0;
    int64_t bitrate = 0;
};

// One stream of the source, whatever its kind, as the plan decides its fate.
struct StreamSource {
    int index = -1; // in the source
    AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
    AVCodecID codec = AV_CODEC_ID_NONE;
    bool cover = false; // a picture attached to the file, not a moving one
    QString language;   // as tagged, for the log
    AudioSource audio;  // sound tracks
};

struct SourceStreams {
    std::optional<VideoSource> video;
    std::optional<AudioSource> audio;
    // Every stream of the source in its order, the two above included (by videoIndex and
    // audioIndex). Empty: the source holds only those two.
    std::vector<StreamSource> streams;
    int videoIndex = -1, audioIndex = -1;
    int chapters = 0;
    double seconds = 0; // what the run converts: the source's length within the range (0 = unknown)
    // Pictures and sound rendered by the frame server from an effects script: plain
    // frames with no codec of their own, so "same codec" means the format's own.
    bool rendered = false;
    // The best streams of an opened file; a cover picture is not video. A best stream the
    // user left out (unchosen: a stream choice's text) gives way to the first chosen one of
    // its kind that can stand in for it, if any.
    static SourceStreams read(const AVFormatContext *input, int videoStream, int audioStream,
                              const QString &unchosen = QString());
};

struct VideoPlan {
    bool copy = false;
    // Copied, but a range cut on its asked pictures: the pictures between the cuts and the
    // keyframes are encoded again with the source's codec (SmartCut).
    bool exactCut = false;
    const AVCodec *codec = nullptr; // the encoder, when not copied
    int width = 0, height = 0;
    int pictureWidth = 0, pictureHeight = 0; // a letterbox: the picture inside the frame (0 = none)
    AVRational frameRate{0, 0};
    AVPixelFormat pixel = AV_PIX_FMT_NONE;
    AVRational aspect{0, 0};                 // display aspect to set (0/0 = keep)
    int rotation = 0;                        // degrees clockwise the picture is turned before scaling
    unsigned codecTag = 0;
    bool simpleProfile = false;
    const char *options = nullptr;           // the encoder's own options, "key=value:key=value"
    // Rate control: a bit rate with its limits, or a quality.
    int64_t bitrate = 0, maxRate = 0, minRate = 0, bufferSize = 0;
    int qMin = 0, qMax = 0; // 0 = the encoder's own
    int fixedQuantizer = 0; // constant quantizer (0 = none)
    double rateFactor = -1; // constant rate factor (-1 = none)
    EnginePresets::TwoPass twoPass = EnginePresets::TwoPass::None; // a first pass before the real one
};

struct AudioPlan {
    bool copy = false;
    const AVCodec *codec = nullptr;
    int sampleRate = 0;
    av::ChannelLayout layout;
    AVSampleFormat format = AV_SAMPLE_FMT_NONE;
    int64_t bitrate = 0; // 0 = none (PCM)
    int quality = -1;    // a variable rate at this encoder quality, with no bit rate (-1 = none)
};

enum class StreamAction { Copy, Encode, Drop };

// What becomes of one stream of the source.
struct StreamChoice {
    int index = -1; // in the source
    AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
    StreamAction action = StreamAction::Drop;
    const AVCodec *codec = nullptr;  // the encoder, when encoded
    std::optional<AudioPlan> audio;  // a further sound track, when encoded
    bool asked = false;              // dropped because the scenario leaves that kind out
    QString reason;                  // why it is dropped
};

struct ConvertPlan {
    const EnginePresets::FormatRow *format = nullptr;
    const AVOutputFormat *muxer = nullptr;
    std::optional<VideoPlan> video;
    std::optional<AudioPlan> audio;
    // Every source stream in the source's order, with the main picture and sound of video
    // and audio above among them; filled when the source lists its streams.
    std::vector<StreamChoice> streams;
    QStringList leftOut;     // what the target cannot hold, each with its reason, for the log
    QStringList adjustments; // every value moved away from what was asked, and why
    int64_t targetBytes = 0; // the size the file aims at (0 = none)
    double targetAudioRate = 0; // b/s the target left the encoded audio, which may spend less or more
    QString note;            // for the job's log: the rates a target size chose
    int errorCode = 0;       // an EngineErrorCode when the settings cannot be met
    QString errorText;
};

ConvertPlan planConversion(const SourceStreams &source, const RunSettings &settings);

// Why the format cannot hold a codec chosen for it, naming both, or empty: a pair that
// would only fail at conversion. Positions in the lists, as chosen (1 = "As Default").
QString codecPairRefusal(int format, int videoCodec, int audioCodec);

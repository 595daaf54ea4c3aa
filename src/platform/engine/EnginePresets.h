#pragma once
#include <QString>
#include <span>

extern "C" {
#include <libavutil/rational.h>
}

// What each entry of the scenario lists stands for. Every list is one table with one
// row per entry, in list order; a list choice is the 1-based position of its row.
namespace EnginePresets {

enum class StreamPlan { Default, Empty, Same, Encode };

// How an encoder takes a quality instead of a bit rate.
enum class VideoQuality {
    Quantizer,   // MPEG-style quantizer range (qmin/qmax, fixed qscale)
    RateFactor,  // a constant rate factor; with no bit rate set the encoder's own default is best
    BitrateOnly, // neither: only a bit rate reaches it
    Lossless,    // every picture kept exactly: no rate or quality at all
};

// The scale of an encoder's quality setting, from its best picture to its smallest file;
// the search for a likeness target moves along it.
struct QualityScale {
    const char *name = nullptr; // as the log and the editor call it; nullptr: the encoder has none
    double best = 0, worst = 0; // the ends of the scale (the best may be the larger number)
    double start = 0;           // where a search begins: the encoder's usual setting
    bool whole = false;         // only whole steps reach the encoder
    bool has() const { return name != nullptr; }
    double clamp(double value) const;
};

// How an encoder runs a first pass and hands what it learnt to the second.
enum class TwoPass {
    None,       // one pass only
    Stats,      // AV_CODEC_FLAG_PASS1/2: a text in stats_out after each packet, given back in stats_in
    StatsAtEnd, // the same, but the whole text comes once, when the first pass is flushed
    X264,       // the encoder keeps its own files, named by its "stats" option
    X265,       // likewise, through "pass" and "stats" in its x265-params
};

// How the encoder of this name runs two passes.
TwoPass twoPassOf(const char *encoder);

struct FormatRow {
    const char *entry;       // the list text
    const char *muxer;       // libavformat short name
    int videoCodec;          // default VideoCodec position, VideoH264 or 0 (the format holds no video)
    int audioCodec;          // default AudioCodec position
    int defaultWidth = 0;    // frame size when the resolution is "As Default" (0 = the source's)
    int defaultHeight = 0;
    std::span<const int> audioRates = {}; // sample rates the container takes (empty = any)
    bool tagsPerStream = false;           // the title and comments live in each stream's header
    bool takesLengthPrefixed = false;     // holds H.264/HEVC in the length-prefixed form of MP4 sources
    bool holdsChapters = false;           // the source's chapters are carried over
    const char *holds = nullptr;          // what the format may hold, told when a codec is refused
    const char *textSubtitles = nullptr;  // the encoder of text subtitles the container refuses as they are
    bool textSubtitlesOnly = false;       // players of the format show no picture subtitles
    bool oneStreamEach = false;           // the muxer takes one stream of each kind
    bool holdsAttachments = false;        // fonts and other files travel with the streams
};

struct VideoCodecRow {
    const char *entry;
    StreamPlan plan;
    const char *encoders[2] = {};   // tried in order
    unsigned codecTag = 0;          // FourCC forced on the stream (0 = the container's choice)
    bool simpleProfile = false;     // no B-frames, no quarter-pel
    bool standardSizesOnly = false; // only the H.263 picture sizes
    int sizeAlign = 2;              // width and height are multiples of this
    int maxWidth = 8192, maxHeight = 8192;
    std::span<const AVRational> frameRates = {}; // the legal frame rates (empty = the encoder's list)
    VideoQuality quality = VideoQuality::Quantizer;
    QualityScale scale = {"quantizer", 1, 31, 4, true};
    double rateFactor = -1;         // with neither bit rate nor quality set (-1 = the encoder's own)
    const char *options = nullptr;  // encoder options, "key=value:key=value"
    bool fillsCores = false;        // spreads its work over every core on pictures larger than small
};

struct AudioCodecRow {
    const char *entry;
    StreamPlan plan;
    const char *encoder = nullptr;
    int defaultKbps = 0;            // 0 = the codec has no bit rate of its own (PCM)
    int minKbps = 0, maxKbps = 0;
    std::span<const int> bitrates = {};        // legal rates in kb/s (empty = any within min/max)
    std::span<const int> lowRateBitrates = {}; // the same below 32 kHz
    std::span<const int> sampleRates = {};     // when the encoder lists none itself
    int maxChannels = 8;
    int maxKbpsPerChannel = 0;                 // a ceiling the encoder enforces (0 = none)
    int vbrQuality = -1;                       // a variable rate at this encoder quality instead of a bit rate (-1 = none)
};

struct ResolutionRow {
    const char *entry;
    int width = 0, height = 0;          // 0 = decided by the format and source
    int pictureWidth = 0, pictureHeight = 0; // letterbox: the picture inside the frame
};

struct VideoRateRow {
    const char *entry;
    int bitrate = -1, minRate = -1, maxRate = -1, bufferSize = -1, qMin = -1, qMax = -1;
};

struct AspectRow { const char *entry; int num = 0, den = 0; };
struct FpsRow { const char *entry; double fps = -1; };
struct AudioRateRow { const char *entry; int kbps = -1; };
struct SampleRow { const char *entry; int hz = -1; };

std::span<const FormatRow> formats();
std::span<const VideoCodecRow> videoCodecs();
std::span<const AudioCodecRow> audioCodecs();
std::span<const ResolutionRow> resolutions();
std::span<const VideoRateRow> videoRates();
std::span<const AspectRow> aspects();
std::span<const FpsRow> frameRates();
std::span<const AudioRateRow> audioRates();
std::span<const SampleRow> samples();

// The row at a 1-based list position; positions out of range give the first row.
template <class Row> const Row &at(std::span<const Row> rows, int position)
{
    return (position >= 1 && position <= int(rows.size())) ? rows[position - 1] : rows[0];
}

// The video codec a format uses by default: a row of videoCodecs(), or the H.264 row,
// which is no entry of the list; nullptr for audio formats.
const VideoCodecRow *defaultVideoCodec(const FormatRow &format);
inline constexpr int VideoH264 = 1000;

// Whether one run keeps every core busy on its own, so that runs side by side would only
// compete: the video encoder must spread its work over the cores, and the picture must be
// larger than a small one. List positions as chosen; the source's picture size stands for a
// size taken from the source (0x0 for none).
bool runFillsCores(int format, int videoCodec, int resolution, int sourceWidth, int sourceHeight);

// Positions of the entries the engine itself refers to.
inline constexpr int FormatAVI = 1, FormatMPEG = 2, FormatMP4 = 7, FormatMP3 = 12, FormatWAV = 13, FormatMKV = 19,
                     FormatWebM = 20;
inline constexpr int VideoAsDefault = 1, VideoEmpty = 2, VideoSame = 3, VideoHEVC = 19, VideoVP9 = 20, VideoAV1 = 21,
                     VideoAVC = 22;
inline constexpr int AudioAsDefault = 1, AudioEmpty = 2, AudioSame = 3, AudioOpus = 19, AudioFLAC = 20;
inline constexpr int RateSame = 2, ResolutionSame = 2;

// The destination file extension of a ConvertTo position: the entry's text before " -",
// lower case ("avi", "3gp2"), as the destination name templates write it.
QString ConvertToExtension(int position);

} // namespace EnginePresets

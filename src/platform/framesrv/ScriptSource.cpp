/*
 * Renders an effects script into a NUT stream, so a script can be probed, previewed and converted
 * like a media file. Render::open does all the planning up front: it parses the script, probes the
 * sources, checks the sound file, configures the effects graphs and writes the muxer header. After
 * that, the demuxer's read callback drives the work. Each read that finds no pending bytes runs
 * one step, which either drains an encoder or feeds one packet from the current source or the
 * sound file. That packet passes through a fitting graph, then the effects graph, then the encoder
 * and the muxer, and the muxer's write callback appends the result to the pending bytes. Problems
 * are thrown as Refusal and become an error code plus a reason at openScript and at read.
 */
#include "platform/framesrv/ScriptSource.h"

#include "platform/media/FilterChain.h"
#include "platform/framesrv/AvsScript.h"

#include <algorithm>
#include <cmath>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSize>
#include <functional>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/cpu.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
}

namespace FrameServer {
namespace {

using AvsScript::Argument;
using filteropt::number;
using filteropt::rational;

// Size of the write buffer the muxer fills and of the read buffer the demuxer drains: 1 << 16 is
// 65536 bytes.
constexpr int IoBufferSize = 1 << 16;
// Scripts larger than 1 << 20 bytes (1 MiB) are refused before anything is read.
constexpr qint64 LongestScript = 1 << 20;
// Upper bound on either side of the picture that AddBorders may produce.
constexpr int LargestSide = 16384;
// The one picture format and sample format used by the effects graphs, the fitting graphs and the
// encoders alike, so the raw encoders never have to convert.
constexpr AVPixelFormat Pixels = AV_PIX_FMT_YUV420P;
constexpr AVSampleFormat Samples = AV_SAMPLE_FMT_S16;

// A refusal of the script, with the reason the user reads.
struct Refusal {
    // The message the user reads, already carrying its "Line N: " prefix when the problem belongs
    // to a line of the script.
    QString text;
    // Returned as the error code by read or openScript once the refusal is caught there.
    int code = AVERROR_INVALIDDATA;
};

[[noreturn]] void refuse(int line, const QString &text, int code = AVERROR_INVALIDDATA)
{
    throw Refusal{line > 0 ? QStringLiteral("Line %1: %2").arg(line).arg(text) : text, code};
}

QString averrorText(int code) { return MediaProbe::errorText(code); }

// One opened media file with its decoders: a source of the clip or the sound file.
struct Media {
    // video and audio are stream indexes, or -1 when the file has no such stream. Decoders are
    // opened by the caller, not by openMedia. lastPts and lastStep hold the time of the last
    // decoded picture and the gap before it; endPart uses them to end the fitting graph just after
    // that picture. packet and frame are reused for every read.
    av::InputPtr in;
    int video = -1, audio = -1;
    av::CodecPtr videoDecoder, audioDecoder;
    int64_t lastPts = AV_NOPTS_VALUE, lastStep = 0; // of the video, in its time base
    av::PacketPtr packet = av::makePacket();
    av::FramePtr frame = av::makeFrame();
};

// A small graph from one buffer source to one sink.
struct Chain {
    // The graph owns the filters, so source and sink point into it and stay valid only while this
    // Chain holds the graph.
    av::GraphPtr graph;
    AVFilterContext *source = nullptr, *sink = nullptr;
    void take(FilterChain &chain)
    {
        // The pointers are read before takeGraph, which may leave the FilterChain without its
        // graph.
        source = chain.source();
        sink = chain.sink();
        graph = chain.takeGraph();
    }
};

// One output stream: its effects graph, its raw encoder and its muxer stream. done becomes true
// once the sink has ended and the encoder has been flushed, and step writes the trailer only when
// both outputs are done.
struct Output {
    Chain effects;
    av::CodecPtr encoder;
    AVStream *stream = nullptr;
    bool done = false;
};

// Built, then opened once, then read through the read callback until it reports the end. The write
// callback feeds m_pending, which read hands on.
class Render : public av::CustomInput {
public:
    // Frees the muxer together with the write context and buffer allocated in openMuxer.
    ~Render() override;
    void open(const QString &path, MediaProbe::Interrupt &interrupt);
    int64_t durationMicroseconds() const { return m_duration; }
    const QString &failure() const { return m_failure; }
    static int read(void *opaque, uint8_t *buffer, int size);
#if LIBAVFORMAT_VERSION_MAJOR >= 61
    static int write(void *opaque, const uint8_t *buffer, int size);
#else
    static int write(void *opaque, uint8_t *buffer, int size);
#endif

private:
    Media openMedia(const QString &path, int line, const QString &what);
    void planEffects(const QSize &size);
    void addEffect(FilterChain &video, FilterChain *audio, const AvsScript::Effect &effect, int &width, int &height);
    void buildAudio();
    void openMuxer();
    Chain videoNormalizer(const Media &m);
    Chain audioNormalizer(const AVCodecContext *decoder);

    int step();
    int drain(Output &out);
    int encode(Output &out, AVFrame *frame);
    int feedPart();
    int endPart();
    int feedWav();
    int decodeInto(AVCodecContext *decoder, const AVPacket *packet, AVFrame *frame, const std::function<int(AVFrame *)> &use);
    int pull(AVFilterContext *sink, const std::function<int(AVFrame *)> &push);
    int pullVideo();
    int pushPartVideo(AVFrame *frame);
    int pullAudio(Chain &normalizer);
    int pushAudio(AVFrame *frame);
    int padAudio();

    // The parsed script; m_script.result decides where the sound comes from.
    AvsScript::Script m_script;
    MediaProbe::Interrupt *m_interrupt = nullptr;
    // Stays 25/1 when the first source reports no usable picture rate.
    AVRational m_rate{25, 1};
    int m_width = 0, m_height = 0;       // every source is fitted to this size
    int m_outWidth = 0, m_outHeight = 0; // the size after the effects
    // The sum of each source's container duration times m_rate, rounded per source. It is used for
    // the Reverse limit, the fades, the AudioDub length and the total duration.
    int64_t m_totalFrames = 0;
    // True only when every source has sound and the script returns the clip itself, with no dub.
    bool m_sourceSound = false;
    int m_sampleRate = 0;
    av::ChannelLayout m_layout;
    // In AV_TIME_BASE units; it replaces the demuxer's duration in openScript.
    int64_t m_duration = 0;
    QString m_failure;

    Output m_video, m_audio;
    bool m_hasAudio = false;
    AVFormatContext *m_mux = nullptr;
    // Bytes the muxer has written that read has not yet handed out; m_readAt is how far read has
    // got into them.
    QByteArray m_pending;
    qsizetype m_readAt = 0;
    bool m_finished = false;

    // -1 until feedPart opens the first source; it then counts through m_script.sources.
    int m_partIndex = -1;
    Media m_part;
    Chain m_partVideo, m_partAudio;
    bool m_partsEnded = false;
    // m_frames counts pictures and m_samples counts samples; they are also the timestamps of the
    // next picture and the next sound frame in the effects graphs.
    int64_t m_frames = 0, m_samples = 0; // sent into the effects so far

    Media m_wav;
    Chain m_wavAudio;
    // Starts true so that a script without a sound file never picks feedWav, and so that
    // m_hasAudio is true only through source sound.
    bool m_wavEnded = true;
};

Render::~Render()
{
    if (m_mux) {
        if (m_mux->pb) {
            av_freep(&m_mux->pb->buffer);
            avio_context_free(&m_mux->pb);
        }
        avformat_free_context(m_mux);
    }
}

// Opens only the container and picks its best streams. Refusing scripts here means a script can
// never render another script.
Media Render::openMedia(const QString &path, int line, const QString &what)
{
    Media m;
    if (isScript(path))
        refuse(line, QStringLiteral("%1 %2 is a script; a script cannot open another script").arg(what, path));
    const int err = MediaProbe::openInput(path, m.in, *m_interrupt);
    if (err < 0)
        refuse(line, QStringLiteral("%1 %2 cannot be opened: %3").arg(what, path, averrorText(err)), err);
    m.video = MediaProbe::bestVideoStream(m.in.get());
    m.audio = MediaProbe::bestAudioStream(m.in.get());
    return m;
}

// The order of steps matters. Sources are probed before planEffects because it needs
// m_totalFrames, m_hasAudio and the sample rate. planEffects must run before openMuxer because the
// video encoder takes the size after the effects.
void Render::open(const QString &path, MediaProbe::Interrupt &interrupt)
{
    m_interrupt = &interrupt;
    QFile file(path);
    if (file.size() > LongestScript)
        refuse(0, QStringLiteral("The script %1 is too long to be a script.").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        refuse(0, QStringLiteral("The script %1 cannot be read.").arg(path), AVERROR(EIO));
    QString error;
    // The script bytes are decoded in the local 8-bit encoding before parsing.
    auto script = AvsScript::parse(QString::fromLocal8Bit(file.readAll()), error);
    if (!script)
        refuse(0, error);
    m_script = std::move(*script);

    // The first source sets the size, rate and sound every other one is fitted to.
    bool allSound = true;
    // Every source is opened here only to probe it; feedPart opens each one again when its turn
    // comes.
    for (int i = 0; i < m_script.sources.size(); ++i) {
        const QString what = QStringLiteral("File%1").arg(i + 1);
        Media m = openMedia(m_script.sources[i], 0, what);
        if (m.video < 0)
            refuse(0, QStringLiteral("%1 %2 holds no pictures.").arg(what, m_script.sources[i]));
        AVStream *st = m.in->streams[m.video];
        if (i == 0) {
            // Clearing the lowest bit rounds both sides down to even numbers, as 4:2:0 pictures
            // need; a 1921x1081 source gives 1920x1080.
            m_width = st->codecpar->width & ~1;
            m_height = st->codecpar->height & ~1;
            const AVRational rate = av_guess_frame_rate(m.in.get(), st, nullptr);
            // Only a positive rate of at most 240 per second replaces the default.
            if (rate.num > 0 && rate.den > 0 && av_q2d(rate) <= 240)
                m_rate = rate;
            if (m.audio >= 0) {
                const AVCodecParameters *a = m.in->streams[m.audio]->codecpar;
                m_sampleRate = a->sample_rate;
                // Only the channel count is taken; the layout is the default one for that count.
                m_layout.setDefault(a->ch_layout.nb_channels);
            }
        }
        allSound = allSound && m.audio >= 0;
        // A source without a known duration counts as 0 frames. Ten seconds at 25/1 counts as 250
        // frames.
        const double partSeconds = m.in->duration > 0 ? double(m.in->duration) / AV_TIME_BASE : 0;
        m_totalFrames += std::llround(partSeconds * av_q2d(m_rate));
    }
    m_sourceSound = allSound && m_script.result == AvsScript::Script::Result::Clip;
    double total = double(m_totalFrames) / av_q2d(m_rate);
    // AudioDub and AudioDubEx take their sound from the WavSource file, so that file must be
    // named, be read by the WAV demuxer and hold PCM audio.
    if (m_script.result != AvsScript::Script::Result::Clip) {
        if (m_script.wavFile.isEmpty())
            refuse(m_script.wavLine, QStringLiteral("WavSource names no sound file."));
        m_wav = openMedia(m_script.wavFile, m_script.wavLine, QStringLiteral("The sound file"));
        const QByteArray format = m_wav.in->iformat->name;
        const AVCodecParameters *a = m_wav.audio >= 0 ? m_wav.in->streams[m_wav.audio]->codecpar : nullptr;
        if (!format.contains("wav") || !a || !QByteArray(avcodec_get_name(a->codec_id)).startsWith("pcm_"))
            refuse(m_script.wavLine, QStringLiteral("%1 is not a standard PCM WAV file.").arg(m_script.wavFile));
        int err = MediaProbe::openDecoder(m_wav.in->streams[m_wav.audio], m_wav.audioDecoder);
        if (err < 0)
            refuse(m_script.wavLine, QStringLiteral("%1 cannot be decoded: %2").arg(m_script.wavFile, averrorText(err)), err);
        // The sound file's rate and channel count replace those of the first source, so every
        // sound graph is built for the file.
        m_sampleRate = a->sample_rate;
        m_layout.setDefault(a->ch_layout.nb_channels);
        m_wavAudio = audioNormalizer(m_wav.audioDecoder.get());
        m_wavEnded = false;
        // AudioDubEx lasts as long as the longer of the pictures and the sound. AudioDub keeps the
        // picture length, and planEffects cuts the sound to it.
        if (m_script.result == AvsScript::Script::Result::AudioDubEx && m_wav.in->duration > 0)
            total = std::max(total, double(m_wav.in->duration) / AV_TIME_BASE);
    }
    m_hasAudio = m_sourceSound || !m_wavEnded;
    m_duration = int64_t(total * AV_TIME_BASE);
    planEffects(QSize(m_width, m_height));
    openMuxer();
}

// With no colour argument the result is black. Otherwise the argument must be a whole number from
// 0 to 0xFFFFFF, written as 0x followed by six hex digits; 255 becomes 0x0000ff.
QString colourOption(const Argument *arg, int line)
{
    if (!arg)
        return QStringLiteral("black");
    bool ok = false;
    const qlonglong value = arg->value.toLongLong(&ok);
    if (!ok || value < 0 || value > 0xFFFFFF)
        refuse(line, QStringLiteral("the colour %1 is not red × 65536 + green × 256 + blue").arg(arg->value));
    return QStringLiteral("0x%1").arg(value, 6, 16, QLatin1Char('0'));
}

// Parsed as a double, so "4.0" passes as 4 while "4.5" and anything beyond ±1e9 are refused.
int64_t wholeNumber(const Argument &arg, int line, const QString &what)
{
    bool ok = false;
    const double value = arg.value.toDouble(&ok);
    if (!ok || value != std::floor(value) || std::fabs(value) > 1e9)
        refuse(line, QStringLiteral("%1 must be a whole number, not %2").arg(what, arg.value));
    return int64_t(value);
}

// Both bounds are inclusive.
double realNumber(const Argument &arg, int line, const QString &what, double low, double high)
{
    bool ok = false;
    const double value = arg.value.toDouble(&ok);
    if (!ok || value < low || value > high)
        refuse(line, QStringLiteral("%1 %2 is outside %3 to %4").arg(what, arg.value, QString::number(low), QString::number(high)));
    return value;
}

// The 3x3 kernel at an amount: the outer product of (w, 1 - 2w, w) with itself, where
// w = (1 - 2^-amount) / 2. Each step of 1 halves (or doubles) what the centre keeps of the
// difference from its neighbours: 1.58 (log2 3) is an even average of the 3x3 square, and a
// negative amount sharpens by the same measure. Sides in KernelScale-ths, so the weights
// land within 0.2 % of the curve.
constexpr int KernelScale = 256;
// amount 1 gives side = lround(256 × 0.5 / 2) = 64 and centre 128, so the rows are 4096 8192 4096
// / 8192 16384 8192 / 4096 8192 4096. amount -1 gives side -128 and centre 512. Every row sums to
// 256, so the nine weights sum to 65536 and the 1/65536 divisor keeps brightness. The output is
// the nine weights in row order, separated by spaces.
std::string kernel(double amount)
{
    const int side = int(std::lround(KernelScale * (1.0 - std::exp2(-amount)) / 2.0));
    const int centre = KernelScale - 2 * side;
    const int row[3] = {side, centre, side};
    std::string text;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            text += (text.empty() ? "" : " ") + std::to_string(row[y] * row[x]);
    return text;
}

// Arguments are counted from 1 because argument 0 is the clip, as in Blur (videoclip, 1). width
// and height follow the picture through the chain, so each effect is checked against the size the
// one before it leaves. A function not matched here adds no filter.
void Render::addEffect(FilterChain &video, FilterChain *audio, const AvsScript::Effect &effect, int &width, int &height)
{
    const AvsScript::Call &call = effect.call;
    const int line = effect.line;
    const QString &fn = call.function;
    const auto arg = [&](size_t i) -> const Argument & { return call.arguments.at(i); };
    const auto whole = [&](size_t i, const QString &what) { return wholeNumber(arg(i), line, what); };
    const auto namedWhole = [&](const char *key, int64_t fallback) {
        const Argument *a = call.named(QLatin1String(key));
        return a ? wholeNumber(*a, line, QLatin1String(key)) : fallback;
    };
    // The clip length in seconds, used to place the sound's fade out.
    const double seconds = double(m_totalFrames) / av_q2d(m_rate);

    if (fn == QLatin1String("TurnLeft") || fn == QLatin1String("TurnRight")) {
        // A quarter turn swaps the sides for the effects that come after it.
        video.add("transpose", {{"dir", fn == QLatin1String("TurnLeft") ? "cclock" : "clock"}});
        std::swap(width, height);
    } else if (fn == QLatin1String("Turn180")) {
        video.add("hflip").add("vflip");
    } else if (fn == QLatin1String("FlipHorizontal")) {
        video.add("hflip");
    } else if (fn == QLatin1String("FlipVertical")) {
        video.add("vflip");
    } else if (fn == QLatin1String("Reverse")) {
        // Pictures in 4:2:0 take 1.5 bytes per pixel, so 250 frames of 1920x1080 come to
        // 777,600,000 bytes, shown as 741 MB.
        const int64_t bytes = m_totalFrames * int64_t(width) * height * 3 / 2;
        if (bytes > ReverseLimitBytes)
            refuse(line, QStringLiteral("Reverse would hold %1 MB of pictures; clips up to %2 MB can be reversed")
                             .arg(bytes >> 20).arg(ReverseLimitBytes >> 20), AVERROR(ENOMEM));
        video.add("reverse");
        // The sound is reversed only when the source sound passes through the effects; a dubbed
        // sound file never does.
        if (audio)
            audio->add("areverse");
    } else if (fn == QLatin1String("AddBorders")) {
        const int64_t l = whole(1, QStringLiteral("left")), t = whole(2, QStringLiteral("top")),
                      r = whole(3, QStringLiteral("right")), b = whole(4, QStringLiteral("bottom"));
        if (l < 0 || t < 0 || r < 0 || b < 0)
            refuse(line, QStringLiteral("AddBorders takes no negative borders"));
        // The sums are taken in 64 bits, so even very large borders are compared without overflow.
        if (width + l + r > LargestSide || height + t + b > LargestSide)
            refuse(line, QStringLiteral("the borders make the picture larger than %1 pixels").arg(LargestSide));
        video.add("pad", {{"width", number(width + l + r)}, {"height", number(height + t + b)},
                          {"x", number(l)}, {"y", number(t)},
                          {"color", colourOption(call.named(QStringLiteral("color")), line).toStdString()}});
        width += int(l + r);
        height += int(t + b);
    } else if (fn == QLatin1String("Crop")) {
        // A width or height of zero or less is counted from the right or bottom edge. On 720x576,
        // Crop (videoclip, 8, 0, -8, 0) gives w = -8 + 720 - 8 = 704 and h = 576.
        const int64_t l = whole(1, QStringLiteral("left")), t = whole(2, QStringLiteral("top"));
        int64_t w = whole(3, QStringLiteral("width")), h = whole(4, QStringLiteral("height"));
        // Zero or less counts from the right and bottom edges, so the defaults crop nothing.
        if (w <= 0)
            w += width - l;
        if (h <= 0)
            h += height - t;
        if (l < 0 || t < 0 || w <= 0 || h <= 0 || l + w > width || t + h > height)
            refuse(line, QStringLiteral("Crop (%1, %2, %3, %4) does not fit in the %5x%6 picture")
                             .arg(arg(1).value, arg(2).value, arg(3).value, arg(4).value).arg(width).arg(height));
        // exact=1 keeps odd offsets and sizes as given rather than letting the crop filter round
        // them for the subsampled planes.
        video.add("crop", {{"x", number(l)}, {"y", number(t)}, {"w", number(w)}, {"h", number(h)}, {"exact", "1"}});
        width = int(w);
        height = int(h);
    } else if (fn == QLatin1String("Letterbox")) {
        // Top and bottom bands come from arguments 1 and 2, and the optional x1 and x2 add left
        // and right bands. At least one row and one column must stay uncovered. The bands are
        // painted over the picture, so its size does not change.
        const int64_t t = whole(1, QStringLiteral("top")), b = whole(2, QStringLiteral("bottom"));
        const int64_t x1 = namedWhole("x1", 0), x2 = namedWhole("x2", 0);
        if (t < 0 || b < 0 || x1 < 0 || x2 < 0 || t + b >= height || x1 + x2 >= width)
            refuse(line, QStringLiteral("Letterbox bands must be 0 or more and leave part of the %1x%2 picture").arg(width).arg(height));
        const std::string colour = colourOption(call.named(QStringLiteral("color")), line).toStdString();
        // A band of zero width or height adds no filter.
        const auto band = [&](int64_t x, int64_t y, int64_t w, int64_t h) {
            if (w > 0 && h > 0)
                video.add("drawbox", {{"x", number(x)}, {"y", number(y)}, {"w", number(w)}, {"h", number(h)},
                                      {"color", colour}, {"t", "fill"}});
        };
        band(0, 0, width, t);
        band(0, height - b, width, b);
        band(0, 0, x1, height);
        band(width - x2, 0, x2, height);
    } else if (fn == QLatin1String("Blur") || fn == QLatin1String("Sharpen")) {
        const bool blur = fn == QLatin1String("Blur");
        // Blur accepts -1 to 1.58 and Sharpen accepts -1.58 to 1. Sharpen passes its amount
        // negated, so Sharpen (1) draws the same kernel as Blur (-1), and an amount of 0 adds
        // nothing.
        const double amount = realNumber(arg(1), line, QStringLiteral("The amount"), blur ? -1.0 : -1.58, blur ? 1.58 : 1.0);
        if (amount != 0) {
            const std::string matrix = kernel(blur ? amount : -amount);
            // As a fraction: six decimals would lose 2 % of a divisor this small.
            const std::string rdiv = "1/" + std::to_string(KernelScale * KernelScale);
            // The same kernel and divisor are used for all three planes.
            video.add("convolution", {{"0m", matrix}, {"1m", matrix}, {"2m", matrix},
                                      {"0rdiv", rdiv}, {"1rdiv", rdiv}, {"2rdiv", rdiv}});
        }
    } else if (fn == QLatin1String("FadeIn") || fn == QLatin1String("FadeOut")) {
        const bool in = fn == QLatin1String("FadeIn");
        const int64_t frames = whole(1, QStringLiteral("frames"));
        if (frames < 0)
            refuse(line, QStringLiteral("%1 takes 0 frames or more").arg(fn));
        // The clip's own rate times the fade; fps= only matters for a clip without pictures.
        // A fade out mirrors a fade in: the last picture is wholly black as the first is.
        const int64_t start = in ? 0 : std::max<int64_t>(0, m_totalFrames - 1 - frames);
        video.add("fade", {{"type", in ? "in" : "out"}, {"start_frame", number(start)}, {"nb_frames", number(frames)},
                           {"color", colourOption(call.named(QStringLiteral("color")), line).toStdString()}});
        if (audio) {
            const double length = double(frames) / av_q2d(m_rate);
            audio->add("afade", {{"type", in ? "in" : "out"}, {"start_time", number(in ? 0.0 : std::max(0.0, seconds - length))},
                                 {"duration", number(length)}});
        }
    } else if (fn == QLatin1String("Subtitle")) {
        // first_frame defaults to 0 and last_frame to -1, which means on to the end. With defaults
        // no enable is added and the text shows throughout. first 10 alone gives gte(n,10); first
        // 10 and last 20 give between(n,10,20).
        const int64_t first = namedWhole("first_frame", 0), last = namedWhole("last_frame", -1);
        if (first < 0 || (last >= 0 && first > last))
            refuse(line, QStringLiteral("the first frame %1 comes after the last frame %2").arg(first).arg(last));
        const int64_t size = namedWhole("size", 18);
        if (size <= 0 || size > 1000)
            refuse(line, QStringLiteral("the text size %1 is not between 1 and 1000").arg(size));
        const Argument *font = call.named(QStringLiteral("font"));
        const Argument *colour = call.named(QStringLiteral("text_color"));
        // Argument 1 is the text. Defaults are size 18, a fixed colour, a 1-pixel border, position
        // 8,8 and the font Sans; an empty font name also falls back to Sans.
        FilterChain::Options options = {
            {"text", arg(1).value.toStdString()},
            {"expansion", "none"}, // the text is drawn as it stands, never read for %{...}
            {"fontsize", number(size)},
            {"fontcolor", colour ? colourOption(colour, line).toStdString() : std::string("0xffff00")},
            {"borderw", "1"},
            {"x", number(namedWhole("x", 8))},
            {"y", number(namedWhole("y", 8))},
            {"font", font && !font->value.isEmpty() ? font->value.toStdString() : std::string("Sans")},
        };
        if (first > 0 || last >= 0)
            options.emplace_back("enable", last >= 0 ? "between(n," + number(first) + "," + number(last) + ")"
                                                     : "gte(n," + number(first) + ")");
        video.add("drawtext", options);
    }
    // The errors from the adds are read once, after the whole effect, so each refusal names the
    // effect and its line.
    if (video.error() < 0)
        refuse(line, QStringLiteral("%1 cannot be set up: %2").arg(fn, averrorText(video.error())), video.error());
    if (audio && audio->error() < 0)
        refuse(line, QStringLiteral("%1 cannot be set up for the sound: %2").arg(fn, averrorText(audio->error())), audio->error());
    // Catches a Crop or a turn that leaves a side of zero.
    if (width <= 0 || height <= 0)
        refuse(line, QStringLiteral("%1 leaves no picture").arg(fn));
}

// The video source takes pictures at the fitted size with time base 1/rate, so a timestamp is a
// frame number. The sound source takes samples with time base 1/sample rate, so a timestamp is a
// sample count. These numberings are exactly what pullVideo and pushAudio write.
void Render::planEffects(const QSize &size)
{
    int width = size.width(), height = size.height();
    // The effects run in the reader's thread, between the decoder and the encoder; sliced
    // over the cores they keep the encoder fed as a file's decoder would.
    FilterChain video(av_cpu_count());
    video.add("buffer", {{"width", number(int64_t(width))}, {"height", number(int64_t(height))},
                         {"pix_fmt", av_get_pix_fmt_name(Pixels)}, {"time_base", rational(av_inv_q(m_rate))},
                         {"pixel_aspect", "1/1"}, {"frame_rate", rational(m_rate)}});
    std::unique_ptr<FilterChain> audio;
    // A sound graph exists whenever the output has sound. Effects are added to it only for source
    // sound, so a dubbed file passes through without them.
    if (m_hasAudio) {
        audio = std::make_unique<FilterChain>();
        audio->add("abuffer", {{"time_base", rational(AVRational{1, m_sampleRate})},
                               {"sample_rate", number(int64_t(m_sampleRate))},
                               {"sample_fmt", av_get_sample_fmt_name(Samples)},
                               {"channel_layout", m_layout.name()}});
    }
    for (const AvsScript::Effect &effect : m_script.effects)
        addEffect(video, m_sourceSound ? audio.get() : nullptr, effect, width, height);
    // The final format filter ensures the raw encoder receives Pixels whatever the effects
    // produce.
    video.add("format", {{"pix_fmts", av_get_pix_fmt_name(Pixels)}}).add("buffersink");
    int err = video.configure();
    if (err < 0)
        refuse(0, QStringLiteral("The effects cannot be set up: %1").arg(averrorText(err)), err);
    m_video.effects.take(video);
    m_outWidth = width;
    m_outHeight = height;
    if (!audio)
        return;
    // Example: with 10 s of pictures, 12 s of sound is cut at 10 s, and 8 s of sound gets 2 s of
    // silence.
    if (m_script.result == AvsScript::Script::Result::AudioDub) {
        // AudioDub fits the sound to the pictures: cut where they end, silence where it is short.
        const std::string seconds = number(double(m_totalFrames) / av_q2d(m_rate));
        audio->add("apad", {{"whole_dur", seconds}}).add("atrim", {{"end", seconds}});
    }
    audio->add("aformat", {{"sample_fmts", av_get_sample_fmt_name(Samples)},
                           {"sample_rates", number(int64_t(m_sampleRate))},
                           {"channel_layouts", m_layout.name()}})
        .add("abuffersink");
    if ((err = audio->configure()) < 0)
        refuse(0, QStringLiteral("The sound effects cannot be set up: %1").arg(averrorText(err)), err);
    m_audio.effects.take(*audio);
}

// The muxer writes NUT through Render::write into m_pending. Both encoders are raw, so the reader
// receives uncompressed pictures and 16-bit little-endian PCM. The header is written here, so the
// first read already finds bytes.
void Render::openMuxer()
{
    int err = avformat_alloc_output_context2(&m_mux, nullptr, "nut", nullptr);
    if (err < 0)
        refuse(0, QStringLiteral("Cannot render the script: %1").arg(averrorText(err)), err);
    auto *buffer = static_cast<uint8_t *>(av_malloc(IoBufferSize));
    // A write flag of 1 with only a write callback makes the context output-only.
    m_mux->pb = buffer ? avio_alloc_context(buffer, IoBufferSize, 1, this, nullptr, &Render::write, nullptr) : nullptr;
    if (!m_mux->pb) {
        av_free(buffer);
        refuse(0, QStringLiteral("Cannot render the script: out of memory"), AVERROR(ENOMEM));
    }
    // A missing encoder and a failed allocation both end in the same out-of-memory refusal.
    const auto addStream = [&](Output &out, AVCodecID id, const std::function<void(AVCodecContext *)> &setup) {
        const AVCodec *codec = avcodec_find_encoder(id);
        out.encoder.reset(codec ? avcodec_alloc_context3(codec) : nullptr);
        out.stream = avformat_new_stream(m_mux, nullptr);
        if (!out.encoder || !out.stream)
            refuse(0, QStringLiteral("Cannot render the script: out of memory"), AVERROR(ENOMEM));
        setup(out.encoder.get());
        if ((err = avcodec_open2(out.encoder.get(), codec, nullptr)) < 0
            || (err = avcodec_parameters_from_context(out.stream->codecpar, out.encoder.get())) < 0)
            refuse(0, QStringLiteral("Cannot render the script: %1").arg(averrorText(err)), err);
        // The muxer may change the stream time base when it writes the header, which is why encode
        // rescales every packet.
        out.stream->time_base = out.encoder->time_base;
    };
    addStream(m_video, AV_CODEC_ID_RAWVIDEO, [&](AVCodecContext *c) {
        c->width = m_outWidth;
        c->height = m_outHeight;
        c->pix_fmt = Pixels;
        c->time_base = av_inv_q(m_rate);
        c->framerate = m_rate;
        c->sample_aspect_ratio = {1, 1};
    });
    // The picture rate is also set on the stream, where the muxer and any later reader of it can
    // see it.
    m_video.stream->avg_frame_rate = m_rate;
    if (m_hasAudio)
        addStream(m_audio, AV_CODEC_ID_PCM_S16LE, [&](AVCodecContext *c) {
            c->sample_fmt = Samples;
            c->sample_rate = m_sampleRate;
            c->time_base = {1, m_sampleRate};
            av_channel_layout_copy(&c->ch_layout, &m_layout.get());
        });
    else
        m_audio.done = true;
    if ((err = avformat_write_header(m_mux, nullptr)) < 0)
        refuse(0, QStringLiteral("Cannot render the script: %1").arg(averrorText(err)), err);
    // Flushing moves the header from the I/O buffer into m_pending.
    avio_flush(m_mux->pb);
}

// Fits one source to the first: it scales down keeping the aspect ratio, pads centred to m_width x
// m_height, sets square pixels, matches m_rate by dropping or repeating pictures and converts to
// Pixels. A 1280x720 part fitted to 720x576 is scaled to 720x405 and given bands above and below.
// The source keeps the stream time base, which is what pushPartVideo times its frames in.
Chain Render::videoNormalizer(const Media &m)
{
    const AVCodecContext *dec = m.videoDecoder.get();
    const AVStream *st = m.in->streams[m.video];
    FilterChain chain;
    chain.add("buffer", {{"width", number(int64_t(dec->width))}, {"height", number(int64_t(dec->height))},
                         {"pix_fmt", av_get_pix_fmt_name(dec->pix_fmt)}, {"time_base", rational(st->time_base)},
                         {"pixel_aspect", rational(dec->sample_aspect_ratio.num ? dec->sample_aspect_ratio : AVRational{1, 1})}})
        .add("scale", {{"w", number(int64_t(m_width))}, {"h", number(int64_t(m_height))},
                       {"force_original_aspect_ratio", "decrease"}, {"flags", "bicubic"}})
        .add("pad", {{"width", number(int64_t(m_width))}, {"height", number(int64_t(m_height))},
                     {"x", "(ow-iw)/2"}, {"y", "(oh-ih)/2"}})
        .add("setsar", {{"sar", "1"}})
        .add("fps", {{"fps", rational(m_rate)}})
        .add("format", {{"pix_fmts", av_get_pix_fmt_name(Pixels)}})
        .add("buffersink");
    Chain result;
    if (const int err = chain.configure(); err < 0)
        throw Refusal{QStringLiteral("Cannot fit File%1 to the first: %2").arg(m_partIndex + 1).arg(averrorText(err)), err};
    result.take(chain);
    return result;
}

// Converts one decoder's sound to the shared rate, layout and sample format, so sources and the
// sound file all enter the effects alike.
Chain Render::audioNormalizer(const AVCodecContext *dec)
{
    FilterChain chain;
    chain.add("abuffer", {{"time_base", rational(AVRational{1, dec->sample_rate})},
                          {"sample_rate", number(int64_t(dec->sample_rate))},
                          {"sample_fmt", av_get_sample_fmt_name(dec->sample_fmt)},
                          {"channel_layout", av::layoutName(dec->ch_layout)}})
        .add("aresample")
        .add("aformat", {{"sample_fmts", av_get_sample_fmt_name(Samples)},
                         {"sample_rates", number(int64_t(m_sampleRate))},
                         {"channel_layouts", m_layout.name()}})
        .add("abuffersink");
    Chain result;
    if (const int err = chain.configure(); err < 0)
        throw Refusal{QStringLiteral("Cannot fit the sound to the clip: %1").arg(averrorText(err)), err};
    result.take(chain);
    return result;
}

#if LIBAVFORMAT_VERSION_MAJOR >= 61
// Takes every byte the muxer hands over, so a write never fails or comes up short.
int Render::write(void *opaque, const uint8_t *buffer, int size)
#else
int Render::write(void *opaque, uint8_t *buffer, int size)
#endif
{
    static_cast<Render *>(opaque)->m_pending.append(reinterpret_cast<const char *>(buffer), size);
    return size;
}

// Several steps may produce no bytes at all, for example a packet that yields no picture yet,
// hence the loop. It ends on bytes, on the end, on a cancel or on an error. A refusal's text is
// kept in m_failure, so openScript can report it as the reason.
int Render::read(void *opaque, uint8_t *buffer, int size)
{
    auto *self = static_cast<Render *>(opaque);
    // Rendering runs as the reader asks, one step at a time, so a cancel is seen between steps.
    while (self->m_readAt >= self->m_pending.size()) {
        // The buffer keeps its capacity, so the next raw picture does not reallocate.
        self->m_pending.resize(0); // keeps its memory: every picture needs as much again
        self->m_readAt = 0;
        if (self->m_finished)
            return AVERROR_EOF;
        if (MediaProbe::Interrupt::check(self->m_interrupt))
            return AVERROR_EXIT;
        int err = 0;
        try {
            err = self->step();
        } catch (const Refusal &r) {
            self->m_failure = r.text;
            err = r.code;
        }
        if (err < 0) {
            if (self->m_failure.isEmpty())
                self->m_failure = averrorText(err);
            qWarning().noquote() << "Rendering the script failed:" << self->m_failure;
            return err;
        }
    }
    // At most size bytes go out; the rest waits for the next call.
    const int n = int(std::min<qsizetype>(size, self->m_pending.size() - self->m_readAt));
    memcpy(buffer, self->m_pending.constData() + self->m_readAt, size_t(n));
    self->m_readAt += n;
    return n;
}

// The encoders are drained first, video before audio, so the graphs are emptied before any more
// input. A drain that moved anything ends the step with 0. Otherwise the sound file is fed while
// its sound is not ahead of the pictures, or once all parts have ended, which keeps the two
// streams interleaved. At 25/1, 50 frames are 2 s, so with only 1.5 s of sound sent the next step
// reads the sound file.
int Render::step()
{
    for (Output *out : {&m_video, &m_audio}) {
        const int moved = drain(*out);
        if (moved != 0)
            return std::min(moved, 0);
    }
    if (m_video.done && m_audio.done) {
        const int err = av_write_trailer(m_mux);
        avio_flush(m_mux->pb);
        m_finished = true;
        return err;
    }
    const double pictures = double(m_frames) / av_q2d(m_rate);
    const double sound = m_sampleRate ? double(m_samples) / m_sampleRate : 0;
    if (!m_wavEnded && (m_partsEnded || sound <= pictures))
        return feedWav();
    if (!m_partsEnded)
        return feedPart();
    // Reaching this line means every input has ended while a sink is still waiting.
    return AVERROR_BUG; // every input has ended, so every sink must have ended too
}

// 1 when a frame or the end moved on to the file, 0 when the effects wait for input.
int Render::drain(Output &out)
{
    if (out.done)
        return 0;
    av::FramePtr frame = av::makeFrame();
    if (!frame)
        return AVERROR(ENOMEM);
    int err = av_buffersink_get_frame(out.effects.sink, frame.get());
    if (err == AVERROR(EAGAIN))
        return 0;
    if (err == AVERROR_EOF) {
        out.done = true;
        err = encode(out, nullptr);
        return err < 0 ? err : 1;
    }
    if (err < 0)
        return err;
    err = encode(out, frame.get());
    return err < 0 ? err : 1;
}

int Render::encode(Output &out, AVFrame *frame)
{
    // Clearing the picture type keeps frame types set by a source's decoder from reaching the
    // encoder.
    if (frame)
        frame->pict_type = AV_PICTURE_TYPE_NONE;
    int err = avcodec_send_frame(out.encoder.get(), frame);
    av::PacketPtr packet = av::makePacket();
    while (err >= 0) {
        err = avcodec_receive_packet(out.encoder.get(), packet.get());
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
            break;
        if (err < 0)
            return err;
        av_packet_rescale_ts(packet.get(), out.encoder->time_base, out.stream->time_base);
        packet->stream_index = out.stream->index;
        if ((err = av_interleaved_write_frame(m_mux, packet.get())) < 0)
            return err;
    }
    // The flush hands the packets to m_pending now instead of leaving them in the I/O buffer.
    avio_flush(m_mux->pb);
    return err == AVERROR(EAGAIN) || err == AVERROR_EOF ? 0 : err;
}

// A null packet drains the decoder. Damaged data and a full decoder on send are passed over, and
// the frames that are ready are still received. Each frame takes its best-effort timestamp, is
// handed to use, and is then unreferenced so the same frame can be reused. That is why every user
// adds it with KEEP_REF.
int Render::decodeInto(AVCodecContext *decoder, const AVPacket *packet, AVFrame *frame, const std::function<int(AVFrame *)> &use)
{
    int err = avcodec_send_packet(decoder, packet);
    if (err < 0 && err != AVERROR_EOF && err != AVERROR_INVALIDDATA && err != AVERROR(EAGAIN))
        return err;
    while (true) {
        err = avcodec_receive_frame(decoder, frame);
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
            return 0;
        if (err == AVERROR_INVALIDDATA)
            continue; // a damaged packet costs a frame
        if (err < 0)
            return err;
        frame->pts = frame->best_effort_timestamp;
        err = use(frame);
        av_frame_unref(frame);
        if (err < 0)
            return err;
    }
}

// Moves every frame a fitting graph holds on into the effects.
int Render::pull(AVFilterContext *sink, const std::function<int(AVFrame *)> &push)
{
    while (true) {
        av::FramePtr frame = av::makeFrame();
        if (!frame)
            return AVERROR(ENOMEM);
        const int err = av_buffersink_get_frame(sink, frame.get());
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
            return 0;
        if (err < 0)
            return err;
        if (const int e = push(frame.get()); e < 0)
            return e;
    }
}

// The pictures of the current part, numbered on from the pictures of the parts before.
int Render::pullVideo()
{
    // Without KEEP_REF the effects source takes the frame's references, so nothing is copied.
    // After a 250-frame part, the next part's first picture gets timestamp 250.
    return pull(m_partVideo.sink, [this](AVFrame *frame) {
        frame->pts = m_frames++;
        return av_buffersrc_add_frame_flags(m_video.effects.source, frame, 0);
    });
}

int Render::pushAudio(AVFrame *frame)
{
    // In the 1/sample-rate time base, so the timestamp is the count of samples already sent.
    frame->pts = m_samples;
    m_samples += frame->nb_samples;
    return av_buffersrc_add_frame_flags(m_audio.effects.source, frame, 0);
}

int Render::pullAudio(Chain &normalizer)
{
    return pull(normalizer.sink, [this](AVFrame *frame) { return pushAudio(frame); });
}

// A part whose sound ends before its pictures is followed by silence, so the next part
// starts in step.
int Render::padAudio()
{
    // Example: 250 frames at 25/1 with 48000 Hz give wanted = 480000. If 479000 samples have been
    // sent, one silent frame of 1000 samples follows. Frames hold at most 4096 samples each.
    const int64_t wanted = av_rescale_q(m_frames, av_inv_q(m_rate), AVRational{1, m_sampleRate});
    while (m_samples < wanted) {
        av::FramePtr frame = av::makeFrame();
        if (!frame)
            return AVERROR(ENOMEM);
        frame->format = Samples;
        frame->sample_rate = m_sampleRate;
        frame->nb_samples = int(std::min<int64_t>(wanted - m_samples, 4096));
        int err = av_channel_layout_copy(&frame->ch_layout, &m_layout.get());
        if (err < 0 || (err = av_frame_get_buffer(frame.get(), 0)) < 0)
            return err;
        av_samples_set_silence(frame->extended_data, 0, frame->nb_samples, m_layout.channels(), Samples);
        if ((err = pushAudio(frame.get())) < 0)
            return err;
    }
    return 0;
}

// A decoded picture of the current part, timed from the part's start, into its fitting graph.
int Render::pushPartVideo(AVFrame *frame)
{
    // Pictures without a timestamp go on unchanged and leave lastPts as it is. lastStep is taken
    // only when time moves forward, so a repeated or reordered time keeps the previous step.
    if (frame->pts != AV_NOPTS_VALUE) {
        const int64_t start = m_part.in->start_time == AV_NOPTS_VALUE ? 0 : m_part.in->start_time;
        // Subtracting the container's start time makes each part begin at 0 in its own stream's
        // time base.
        frame->pts -= av_rescale_q(start, AV_TIME_BASE_Q, m_part.in->streams[m_part.video]->time_base);
        if (m_part.lastPts != AV_NOPTS_VALUE && frame->pts > m_part.lastPts)
            m_part.lastStep = frame->pts - m_part.lastPts;
        m_part.lastPts = frame->pts;
    }
    const int err = av_buffersrc_add_frame_flags(m_partVideo.source, frame, AV_BUFFERSRC_FLAG_KEEP_REF);
    return err < 0 ? err : pullVideo();
}

int Render::feedPart()
{
    // A part is opened only when none is open. Past the last source, the effects sources are
    // closed at the counts sent so far. The sound source is closed here only for source sound,
    // because feedWav closes it for a sound file.
    if (!m_part.in) {
        if (++m_partIndex >= m_script.sources.size()) {
            m_partsEnded = true;
            int err = av_buffersrc_close(m_video.effects.source, m_frames, 0);
            if (err >= 0 && m_sourceSound)
                err = av_buffersrc_close(m_audio.effects.source, m_samples, 0);
            return err;
        }
        const QString what = QStringLiteral("File%1").arg(m_partIndex + 1);
        m_part = openMedia(m_script.sources[m_partIndex], 0, what);
        if (m_part.video < 0)
            refuse(0, QStringLiteral("%1 holds no pictures.").arg(what));
        // The audio decoder is opened only when the source sound is used; otherwise the part's
        // sound packets are skipped below.
        int err = MediaProbe::openDecoder(m_part.in->streams[m_part.video], m_part.videoDecoder, av_cpu_count());
        if (err >= 0 && m_sourceSound && m_part.audio >= 0)
            err = MediaProbe::openDecoder(m_part.in->streams[m_part.audio], m_part.audioDecoder);
        if (err < 0)
            refuse(0, QStringLiteral("%1 cannot be decoded: %2").arg(what, averrorText(err)), err);
        m_partVideo = videoNormalizer(m_part);
        if (m_part.audioDecoder)
            m_partAudio = audioNormalizer(m_part.audioDecoder.get());
    }
    AVPacket *packet = m_part.packet.get();
    // Each call reads one packet; packets of other streams are dropped.
    int err = av_read_frame(m_part.in.get(), packet);
    if (err == AVERROR_EOF)
        return endPart();
    if (err < 0)
        return err;
    if (packet->stream_index == m_part.video) {
        err = decodeInto(m_part.videoDecoder.get(), packet, m_part.frame.get(), [this](AVFrame *f) { return pushPartVideo(f); });
    } else if (packet->stream_index == m_part.audio && m_part.audioDecoder) {
        err = decodeInto(m_part.audioDecoder.get(), packet, m_part.frame.get(), [&](AVFrame *f) {
            const int e = av_buffersrc_add_frame_flags(m_partAudio.source, f, AV_BUFFERSRC_FLAG_KEEP_REF);
            return e < 0 ? e : pullAudio(m_partAudio);
        });
    }
    av_packet_unref(packet);
    return err;
}

// Flushes the part's decoders and fitting graphs, then pads the sound up to the pictures and
// releases the part, so the next feedPart opens the next source.
int Render::endPart()
{
    // A decoder that reorders pictures hands its last ones over only now.
    int err = decodeInto(m_part.videoDecoder.get(), nullptr, m_part.frame.get(), [this](AVFrame *f) { return pushPartVideo(f); });
    // Ending where the last picture ends lets the rate filter keep that picture.
    const AVStream *st = m_part.in->streams[m_part.video];
    // Without a measured gap, one frame at m_rate in the stream's time base is used, at least 1.
    // For a time base of 1/90000 at 25/1 that is 3600.
    const int64_t step = m_part.lastStep ? m_part.lastStep : std::max<int64_t>(1, av_rescale_q(1, av_inv_q(m_rate), st->time_base));
    if (err >= 0)
        err = av_buffersrc_close(m_partVideo.source, m_part.lastPts == AV_NOPTS_VALUE ? 0 : m_part.lastPts + step, 0);
    if (err >= 0)
        err = pullVideo();
    if (err >= 0 && m_part.audioDecoder) {
        err = decodeInto(m_part.audioDecoder.get(), nullptr, m_part.frame.get(), [&](AVFrame *f) {
            const int e = av_buffersrc_add_frame_flags(m_partAudio.source, f, AV_BUFFERSRC_FLAG_KEEP_REF);
            return e < 0 ? e : pullAudio(m_partAudio);
        });
        if (err >= 0)
            err = av_buffersrc_add_frame_flags(m_partAudio.source, nullptr, 0);
        if (err >= 0)
            err = pullAudio(m_partAudio);
    }
    if (err >= 0 && m_sourceSound)
        err = padAudio();
    // Assigning empty values frees the input, the decoders and both fitting graphs.
    m_part = Media();
    m_partVideo = Chain();
    m_partAudio = Chain();
    return err;
}

// Reads one packet from the sound file. At the end it flushes the decoder and the fitting graph,
// then closes the effects sound source at the samples sent. m_wavEnded is set first, so step stops
// choosing the file even when that flush fails.
int Render::feedWav()
{
    AVPacket *packet = m_wav.packet.get();
    int err = av_read_frame(m_wav.in.get(), packet);
    const auto use = [&](AVFrame *f) {
        const int e = av_buffersrc_add_frame_flags(m_wavAudio.source, f, AV_BUFFERSRC_FLAG_KEEP_REF);
        return e < 0 ? e : pullAudio(m_wavAudio);
    };
    if (err == AVERROR_EOF) {
        m_wavEnded = true;
        err = decodeInto(m_wav.audioDecoder.get(), nullptr, m_wav.frame.get(), use);
        if (err >= 0)
            err = av_buffersrc_add_frame_flags(m_wavAudio.source, nullptr, 0);
        if (err >= 0)
            err = pullAudio(m_wavAudio);
        return err >= 0 ? av_buffersrc_close(m_audio.effects.source, m_samples, 0) : err;
    }
    if (err < 0)
        return err;
    if (packet->stream_index == m_wav.audio)
        err = decodeInto(m_wav.audioDecoder.get(), packet, m_wav.frame.get(), use);
    av_packet_unref(packet);
    return err;
}

} // namespace

// Scripts are recognised by the .avs extension alone, in any letter case.
bool isScript(const QString &path) { return path.endsWith(QLatin1String(".avs"), Qt::CaseInsensitive); }

// A script is routed to openScript only when it is an existing regular file that is not empty.
// Every other path goes to the ordinary media opener.
int openInput(const QString &path, av::InputPtr &input, MediaProbe::Interrupt &interrupt, QString *reason)
{
    if (isScript(path)) {
        input.reset();
        const QFileInfo file(path);
        if (!file.isFile())
            return AVERROR(ENOENT);
        if (file.size() == 0)
            return AVERROR_INVALIDDATA;
        return openScript(path, input, interrupt, reason);
    }
    return MediaProbe::openInput(path, input, interrupt);
}

// Render::open does all the planning, and its refusal becomes the reason and the return code. The
// demuxer then reads the NUT stream through Render::read, so avformat_open_input and
// avformat_find_stream_info already start rendering. Their failures report the renderer's
// m_failure as the reason.
int openScript(const QString &path, av::InputPtr &input, MediaProbe::Interrupt &interrupt, QString *reason)
{
    input.reset();
    auto render = std::make_unique<Render>();
    try {
        render->open(path, interrupt);
    } catch (const Refusal &r) {
        if (reason)
            *reason = r.text;
        return r.code;
    }
    auto *buffer = static_cast<uint8_t *>(av_malloc(IoBufferSize));
    AVIOContext *pb = buffer ? avio_alloc_context(buffer, IoBufferSize, 0, render.get(), &Render::read, nullptr, nullptr) : nullptr;
    AVFormatContext *raw = pb ? avformat_alloc_context() : nullptr;
    if (!raw) {
        if (pb)
            avio_context_free(&pb);
        av_free(buffer);
        return AVERROR(ENOMEM);
    }
    // After this point the renderer is freed by hand on the failure below; otherwise the input
    // holds it through the read context's opaque pointer.
    Render *renderer = render.release(); // the input owns it from here, through its reader
    const int64_t duration = renderer->durationMicroseconds();
    raw->pb = pb;
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    // The same interrupt object serves both the demuxer's blocking calls and Render::read, so a
    // cancel is seen in either.
    raw->interrupt_callback = {&MediaProbe::Interrupt::check, &interrupt};
    // The name is empty because the bytes come from the custom read context, and the format is
    // given, so nothing is probed.
    int err = avformat_open_input(&raw, "", av_find_input_format("nut"), nullptr);
    if (err < 0) {
        if (reason)
            *reason = renderer->failure();
        delete renderer;
        // avformat_open_input frees the format context when it fails, but not a custom I/O
        // context, so that context and its buffer are freed here.
        av_freep(&pb->buffer);
        avio_context_free(&pb);
        return err;
    }
    input.reset(raw);
    if ((err = avformat_find_stream_info(raw, nullptr)) < 0) {
        if (reason)
            *reason = renderer->failure();
        input.reset();
        return err;
    }
    // The planned duration, taken from the sources and the sound file, replaces whatever the
    // demuxer found.
    raw->duration = duration;
    // The pictures travel uncompressed inside the program; that rate says nothing to a user.
    raw->bit_rate = 0;
    for (unsigned i = 0; i < raw->nb_streams; ++i)
        raw->streams[i]->codecpar->bit_rate = 0;
    return 0;
}

} // namespace FrameServer

/*
 * Finds a video quality setting, or a bit rate when the codec has no quality scale, whose output
 * reaches a target SSIM. It encodes short samples of the source and compares each with the same
 * stretch of the source. run calls planSamples to fix the samples and the first setting. trial
 * then encodes every sample through a ConversionRun, measures it with measureSsim and records a
 * probe; between trials the next setting is stepped towards the goal or aimed at it in decibels of
 * SSIM. cancel, pause and resume reach the sample run in progress through m_active under
 * m_activeMutex, and m_stop ends both the search and the measuring.
 */
#include "platform/engine/QualitySearch.h"
#include "platform/engine/ConversionRun.h"
#include "platform/engine/ConvertPlan.h"
#include "platform/framesrv/ScriptSource.h"
#include "platform/media/FilterChain.h"
#include "platform/media/MediaProbe.h"

#include <algorithm>
#include <cmath>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/pixdesc.h>
}

using namespace EnginePresets;

namespace {
// How close the samples must come to the target before the search stops early; the whole
// item then lands within a few thousandths, samples being only a part of it.
constexpr double SampleTolerance = 0.0007;
// A search stops after this many trials, the first included; each trial encodes and measures every
// sample.
constexpr int MaxTrials = 4;
constexpr int SampleCount = 3;
// Samples take about this share of the item, within these lengths: long items are well
// described by a few seconds, and short ones must not cost more than their encode.
constexpr double SampleShare = 0.012;
// A 60 s item gives samples of 60 × 0.012 = 0.72 s; a 10 min item would give 7.2 s, held to 2 s.
constexpr double MinSampleSeconds = 0.4, MaxSampleSeconds = 2.0;
// A codec without a quality setting is searched along its bit rate, in kb/s.
constexpr QualityScale BitrateScale = {"bit rate", 100000, 50};

// The video frames of a stretch of a file, decoded in order.
class FrameReader {
public:
    // Opens path, takes its best video stream, opens a decoder and seeks near start, returning 0
    // or a negative error. start and length count from the file's own start time, so m_origin is
    // added for the seek and taken off frame times; a length of 0 reads to the end.
    int open(const QString &path, double start, double length, const std::atomic<bool> *cancel)
    {
        m_interrupt.cancel = cancel;
        // Effects scripts open as the run opens them.
        int err = FrameServer::openInput(path, m_input, m_interrupt);
        if (err < 0)
            return err;
        m_stream = MediaProbe::bestVideoStream(m_input.get());
        if (m_stream < 0)
            return AVERROR_STREAM_NOT_FOUND;
        const AVStream *stream = m_input->streams[m_stream];
        if ((err = MediaProbe::openDecoder(m_input->streams[m_stream], m_decoder, 0)) < 0)
            return err;
        m_timeBase = stream->time_base;
        // A frame without a timestamp is placed one frame after the last; 0.04 s is used when the
        // stream gives no frame rate.
        m_frameSeconds = stream->avg_frame_rate.num > 0 ? av_q2d(av_inv_q(stream->avg_frame_rate)) : 0.04;
        m_origin = m_input->start_time == AV_NOPTS_VALUE ? 0 : double(m_input->start_time) / AV_TIME_BASE;
        m_start = start;
        m_end = length > 0 ? start + length : 0;
        if (start > 0) {
            const auto target = int64_t((m_origin + start) * AV_TIME_BASE);
            // Seeks across all streams to a point at or before the target, in AV_TIME_BASE units;
            // next drops the frames that come before start.
            if ((err = avformat_seek_file(m_input.get(), -1, INT64_MIN, target, target, 0)) < 0)
                return err;
        }
        return 0;
    }

    // The next frame of the stretch with its seconds from the file's start; nullptr at its end.
    AVFrame *next(double &seconds)
    {
        // Decoded frames are taken first, and packets are read only when the decoder wants more
        // (EAGAIN). At the end of input a null packet flushes the decoder; after that, receive
        // returns an error other than EAGAIN and the loop ends.
        while (!m_done) {
            const int got = avcodec_receive_frame(m_decoder.get(), m_frame.get());
            if (got == 0) {
                const int64_t pts = m_frame->best_effort_timestamp;
                // With start_time 0.5 s and pts 1500 in a 1/1000 time base, the frame lies at 1.5
                // − 0.5 = 1.0 s.
                seconds = pts == AV_NOPTS_VALUE ? m_last + m_frameSeconds : double(pts) * av_q2d(m_timeBase) - m_origin;
                m_last = seconds;
                // Frames before the start come from the seek; the stretch holds the frames a
                // run's trim keeps.
                if (seconds < m_start)
                    continue;
                // The end is exclusive: with start 2 and length 1, a frame at 3.0 s ends the
                // stretch.
                if (m_end > 0 && seconds >= m_end)
                    break;
                return m_frame.get();
            }
            if (got != AVERROR(EAGAIN))
                break;
            const int read = av_read_frame(m_input.get(), m_packet.get());
            if (read < 0) {
                avcodec_send_packet(m_decoder.get(), nullptr);
                continue;
            }
            // Packets of other streams are dropped.
            if (m_packet->stream_index == m_stream)
                avcodec_send_packet(m_decoder.get(), m_packet.get());
            av_packet_unref(m_packet.get());
        }
        // Once done, every later call returns nullptr without reading.
        m_done = true;
        return nullptr;
    }

private:
    MediaProbe::Interrupt m_interrupt;
    av::InputPtr m_input;
    av::CodecPtr m_decoder;
    av::PacketPtr m_packet = av::makePacket();
    av::FramePtr m_frame = av::makeFrame();
    int m_stream = -1;
    AVRational m_timeBase{1, 1};
    double m_frameSeconds = 0.04, m_origin = 0, m_start = 0, m_end = 0, m_last = 0;
    bool m_done = false;
};

// Options for a buffer source of frames like this one; its time base is AV_TIME_BASE, matching the
// pts that measureSsim sets, and a missing pixel aspect counts as square.
FilterChain::Options bufferOptions(const AVFrame *frame)
{
    using filteropt::number;
    return {{"width", number(int64_t(frame->width))},
            {"height", number(int64_t(frame->height))},
            {"pix_fmt", av_get_pix_fmt_name(AVPixelFormat(frame->format))},
            {"time_base", filteropt::rational(AV_TIME_BASE_Q)},
            {"pixel_aspect", filteropt::rational(frame->sample_aspect_ratio.num ? frame->sample_aspect_ratio : AVRational{1, 1})}};
}

// Without a scale the value is a bit rate printed in kb/s; a whole scale prints no decimals, any
// other prints one.
QString settingText(const QualityScale &scale, double value)
{
    if (!scale.has())
        return QStringLiteral("%1 kb/s").arg(qRound(value));
    return QStringLiteral("%1 %2").arg(QLatin1String(scale.name)).arg(value, 0, 'f', scale.whole ? 0 : 1);
}

// The video codec row a run would use: the chosen one, or the format's default when the choice is
// Default. Callers treat a null result as video that is not encoded.
const VideoCodecRow *videoCodecOf(int format, int videoCodec)
{
    const VideoCodecRow &chosen = at(videoCodecs(), videoCodec);
    return chosen.plan == StreamPlan::Default ? defaultVideoCodec(at(formats(), format)) : &chosen;
}
}

// SSIM in decibels: 0.99 gives 20 dB and 0.999 gives 30 dB. 1 − ssim is held at 1e-10 or more, so
// a perfect match gives 100 dB rather than infinity.
double ssimDecibels(double ssim) { return -10 * std::log10(std::max(1e-10, 1 - ssim)); }

// Decodes the source stretch and the whole converted file side by side and averages the ssim
// filter's per-frame All score. A result with no frames carries an errorText.
SsimMeasure measureSsim(const QString &source, double start, double length, const QString &converted,
                        const std::atomic<bool> *cancel)
{
    SsimMeasure result;
    FrameReader reference, distorted;
    int err = reference.open(source, start, length, cancel);
    if (err < 0) {
        result.errorText = QStringLiteral("Cannot read the source video: %1").arg(MediaProbe::errorText(err));
        return result;
    }
    if ((err = distorted.open(converted, 0, 0, cancel)) < 0) {
        result.errorText = QStringLiteral("Cannot read the converted video: %1").arg(MediaProbe::errorText(err));
        return result;
    }
    double refSeconds = 0, distSeconds = 0;
    AVFrame *ref = reference.next(refSeconds);
    AVFrame *dist = distorted.next(distSeconds);
    if (!ref || !dist) {
        result.errorText = QStringLiteral("No pictures to compare.");
        return result;
    }
    // Both sides are timed from their first kept frame, so a sample cut at 12.3 s of the source
    // lines up with 0 s of the converted file.
    const double refOrigin = refSeconds, distOrigin = distSeconds;

    // The source is scaled to the converted picture as a run scales it; the comparison pairs
    // pictures by time and stops with the shorter of the two.
    using filteropt::number;
    FilterChain chain(2);
    chain.add("buffer", bufferOptions(ref))
        .add("scale", {{"w", number(int64_t(dist->width))}, {"h", number(int64_t(dist->height))}, {"flags", "bicubic"}})
        .add("format", {{"pix_fmts", av_get_pix_fmt_name(AVPixelFormat(dist->format))}})
        .add("ssim", {{"shortest", "1"}});
    AVFilterContext *distIn = chain.addInput(1, "buffer", bufferOptions(dist));
    chain.add("buffersink");
    if ((err = chain.configure()) < 0 || !distIn) {
        result.errorText = QStringLiteral("Cannot build the comparison: %1").arg(MediaProbe::errorText(err));
        return result;
    }
    // The graph taken from the chain holds refIn, distIn and sink for the rest of the function.
    AVFilterContext *refIn = chain.source();
    AVFilterContext *sink = chain.sink();
    const av::GraphPtr graph = chain.takeGraph();
    const av::FramePtr out = av::makeFrame();
    double sum = 0;
    // Takes every frame the sink has ready; a frame without the lavfi.ssim.All tag adds nothing to
    // the sum or the count.
    const auto drain = [&] {
        while (av_buffersink_get_frame(sink, out.get()) >= 0) {
            if (const AVDictionaryEntry *all = av_dict_get(out->metadata, "lavfi.ssim.All", nullptr, 0)) {
                sum += std::atof(all->value);
                ++result.frames;
            }
            av_frame_unref(out.get());
        }
    };
    // A null frame closes that input. Otherwise the reader keeps its own reference to the frame,
    // and its pts becomes seconds in AV_TIME_BASE units.
    const auto feed = [](AVFilterContext *in, AVFrame *frame, double seconds) {
        if (!frame)
            return av_buffersrc_add_frame(in, nullptr);
        frame->pts = std::llround(seconds * AV_TIME_BASE);
        return av_buffersrc_add_frame_flags(in, frame, AV_BUFFERSRC_FLAG_KEEP_REF);
    };
    bool refOpen = true, distOpen = true;
    while (refOpen || distOpen) {
        if (cancel && cancel->load()) {
            result.errorText = QStringLiteral("Cancelled.");
            result.frames = 0;
            return result;
        }
        // Feeds whichever side is behind in time, so ssim gets both in order; once one side is
        // closed, the other runs to its end. With ref at 0.08 s and dist at 0.04 s, dist goes
        // first.
        const bool takeRef = refOpen && (!distOpen || refSeconds - refOrigin <= distSeconds - distOrigin);
        if (takeRef) {
            err = feed(refIn, ref, refSeconds - refOrigin);
            // This side closes only after its final null has gone in.
            refOpen = ref != nullptr;
            if (ref)
                ref = reference.next(refSeconds);
        } else {
            err = feed(distIn, dist, distSeconds - distOrigin);
            distOpen = dist != nullptr;
            if (dist)
                dist = distorted.next(distSeconds);
        }
        // AVERROR_EOF means the filter has already finished, as shortest makes it do once one side
        // ends; it does not fail the comparison.
        if (err < 0 && err != AVERROR_EOF) {
            result.errorText = QStringLiteral("The comparison failed: %1").arg(MediaProbe::errorText(err));
            result.frames = 0;
            return result;
        }
        // Draining after every frame keeps frames from piling up in the sink.
        drain();
    }
    // Picks up what closing both inputs flushed.
    drain();
    if (result.frames == 0)
        result.errorText = QStringLiteral("No pictures to compare.");
    else
        result.ssim = sum / double(result.frames);
    return result;
}

// Why the SSIM target or the quality cannot be used, or an empty string when both can; NaN means
// the value was not given. On a whole scale from 0 (best) to 51 (worst), both 52 and 22.5 are
// refused.
QString qualityRefusal(int format, int videoCodec, double targetSsim, double quality)
{
    if (!std::isnan(targetSsim) && !(targetSsim > 0 && targetSsim < 1))
        return QStringLiteral("The SSIM target must lie between 0 and 1, such as 0.985.");
    if (std::isnan(quality))
        return QString();
    const VideoCodecRow *codec = videoCodecOf(format, videoCodec);
    if (!codec || codec->plan != StreamPlan::Encode)
        return QStringLiteral("A video quality needs a video codec that encodes.");
    const QualityScale &scale = codec->scale;
    if (!scale.has())
        return QStringLiteral("%1 takes no quality setting; leave the quality empty and set a bit rate.")
            .arg(QLatin1String(codec->entry));
    // best may lie above or below worst, so the range comes from their order.
    const double low = std::min(scale.best, scale.worst), high = std::max(scale.best, scale.worst);
    if (quality < low || quality > high || (scale.whole && quality != std::round(quality)))
        return QStringLiteral("The %1 of %2 is a %3 from %4 (best) to %5 (smallest).")
            .arg(QLatin1String(scale.name), QLatin1String(codec->entry),
                 scale.whole ? QStringLiteral("whole number") : QStringLiteral("number"))
            .arg(scale.best).arg(scale.worst);
    return QString();
}

QualitySearch::QualitySearch(RunSettings settings) : m_set(std::move(settings)) {}

QualitySearch::~QualitySearch() = default;

// m_stop is set before the lock is taken. A trial that has not yet registered its run sees the
// flag under the lock and stops; one that has registered is cancelled here.
void QualitySearch::cancel()
{
    m_stop = true;
    const std::lock_guard lock(m_activeMutex);
    if (m_active)
        m_active->cancel();
}

// The flag is kept so that a sample run started later in the same trial starts paused too.
void QualitySearch::pause()
{
    const std::lock_guard lock(m_activeMutex);
    m_paused = true;
    if (m_active)
        m_active->pause();
}

void QualitySearch::resume()
{
    const std::lock_guard lock(m_activeMutex);
    m_paused = false;
    if (m_active)
        m_active->resume();
}

// With a quality scale the setting is the quality. Otherwise VideoQuality becomes -1 and the
// setting, rounded, is the bit rate in kb/s.
void QualitySearch::apply(RunSettings &settings, double setting) const
{
    if (m_scale.has()) {
        settings.numbers.VideoQuality = setting;
    } else {
        settings.numbers.VideoQuality = -1;
        settings.numbers.VideoBitrate = int(std::lround(setting));
    }
}

// Reads the codec's scale, the length of the run's range in the source and the source's frame
// rate, then fixes the sample starts, the sample length and the first setting. Returns false with
// m_errorText when the video is not encoded, the source has no video, or its length is unknown.
bool QualitySearch::planSamples()
{
    const VideoCodecRow *codec = videoCodecOf(m_set.choice(EngineChoice::OutputFormat), m_set.choice(EngineChoice::VideoCodec));
    if (!codec || codec->plan != StreamPlan::Encode) {
        m_errorText = QStringLiteral("the video is not encoded");
        return false;
    }
    m_scale = codec->scale;
    MediaProbe::Interrupt interrupt;
    interrupt.cancel = &m_stop;
    av::InputPtr input;
    const int err = FrameServer::openInput(m_set.run.SourceFile, input, interrupt);
    const int stream = err < 0 ? -1 : MediaProbe::bestVideoStream(input.get());
    if (stream < 0) {
        m_errorText = err < 0 ? MediaProbe::errorText(err) : QStringLiteral("the source holds no video");
        return false;
    }
    const double duration = input->duration > 0 ? double(input->duration) / AV_TIME_BASE : 0;
    const double start = std::max(0.0, m_set.run.RangeStart);
    double length = duration - start;
    // With a range length, the stretch is the shorter of that length and what remains after start;
    // an unknown duration leaves the range length as it is. Duration 100, start 90 and range 30
    // give 10.
    if (m_set.run.RangeLength > 0)
        length = std::min(m_set.run.RangeLength, length > 0 ? length : m_set.run.RangeLength);
    if (!(length > 0)) {
        m_errorText = QStringLiteral("the source's length is not known");
        return false;
    }
    const AVStream *video = input->streams[stream];
    const double fps = video->avg_frame_rate.num > 0 ? av_q2d(video->avg_frame_rate) : 25;
    m_sampleLength = std::clamp(length * SampleShare, MinSampleSeconds, MaxSampleSeconds);
    // Three samples are spread only over a stretch of at least six sample lengths. For a 20 s
    // item, samples are 0.4 s long (0.24 s raised to the minimum), and they start near 3.13, 9.8
    // and 16.47 s.
    if (length < SampleCount * m_sampleLength * 2) {
        // Too short to spread samples over: one in the middle stands for it.
        m_sampleLength = std::min(length, m_sampleLength * SampleCount);
        // A 2 s item gives one sample of 3 × 0.4 = 1.2 s, starting at 0.4 s.
        m_sampleStarts = {start + (length - m_sampleLength) / 2};
    } else {
        for (int i = 0; i < SampleCount; ++i)
            m_sampleStarts.push_back(start + length * (i + 0.5) / SampleCount - m_sampleLength / 2);
    }
    // Halfway between two frames, a sample's ends cut alike in the run and in the comparison,
    // whatever the rounding of either.
    const auto betweenFrames = [fps](double seconds) { return (std::floor(seconds * fps) + 0.5) / fps; };
    // At 25 fps, 3.133 s becomes (78 + 0.5) / 25 = 3.14 s; no start falls before the range start.
    for (double &sampleStart : m_sampleStarts)
        sampleStart = std::max(start, betweenFrames(sampleStart));
    // The length is rounded to whole frames and is at least one frame long: at 25 fps, 0.73 s
    // becomes 18 frames, or 0.72 s.
    m_sampleLength = std::max(1 / fps, std::round(m_sampleLength * fps) / fps);
    // The bit rate guess is 0.1 bit per pixel per frame: 1920×1080 at 25 fps gives 5184 kb/s, held
    // between 200 and 20000.
    if (m_scale.has()) {
        m_startSetting = m_scale.start;
    } else {
        // A bit rate fitting the source's picture, as a first guess.
        m_startSetting = std::clamp(video->codecpar->width * video->codecpar->height * fps * 0.1 / 1000, 200.0, 20000.0);
    }
    return true;
}

// Encodes every sample at setting into a fresh temporary folder, measures it against the same
// stretch of the source, and returns the frame-weighted SSIM, also recorded in m_probes. Returns
// nullopt on a stop or a failure; only a failure sets m_errorText.
std::optional<double> QualitySearch::trial(double setting)
{
    const QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/tarvelo-quality-XXXXXX"));
    if (!folder.isValid()) {
        m_errorText = QStringLiteral("no folder for the samples: %1").arg(folder.errorString());
        return std::nullopt;
    }
    const QString extension = ConvertToExtension(m_set.choice(EngineChoice::OutputFormat));
    double sum = 0;
    int64_t frames = 0;
    for (const double sampleStart : m_sampleStarts) {
        // A sample carries no audio and no size or SSIM target, only the setting under test and
        // its own range.
        RunSettings sample = m_set;
        apply(sample, setting);
        sample.choices[int(EngineChoice::AudioCodec)] = AudioEmpty;
        sample.numbers.TargetSizeMB = 0;
        sample.numbers.TargetSSIM = 0;
        sample.run.RangeStart = sampleStart;
        sample.run.RangeLength = m_sampleLength;
        sample.run.RangeSizeMB = 0;
        // m_serial numbers the files across all trials.
        sample.run.DestinationFile = folder.filePath(QStringLiteral("sample-%1.%2").arg(++m_serial).arg(extension));
        sample.run.OverwriteOutput = true;
        sample.run.ReplaceableFile = {};
        ConversionRun run(sample, [](int, int, double) {});
        {
            // Registering the run under the lock pairs it with cancel and pause: a stop that came
            // first ends the trial before any encoding, and a pause carries over to the new run.
            const std::lock_guard lock(m_activeMutex);
            if (m_stop)
                return std::nullopt;
            m_active = &run;
            if (m_paused)
                run.pause();
        }
        run.run();
        {
            const std::lock_guard lock(m_activeMutex);
            m_active = nullptr;
        }
        // A stop during the run leaves the sample unmeasured, so no probe is recorded.
        if (m_stop)
            return std::nullopt;
        if (run.errorCode()) {
            m_errorText = run.errorText();
            return std::nullopt;
        }
        const SsimMeasure measure = measureSsim(m_set.run.SourceFile, sampleStart, m_sampleLength, run.writtenFile(), &m_stop);
        // The folder and anything left in it go when folder leaves scope.
        QFile::remove(run.writtenFile());
        if (measure.frames == 0) {
            m_errorText = measure.errorText;
            return std::nullopt;
        }
        // Samples count by their frames: 0.98 over 18 frames and 0.99 over 12 frames give 0.984.
        sum += measure.ssim * double(measure.frames);
        frames += measure.frames;
    }
    const double ssim = sum / double(frames);
    m_probes.push_back({setting, ssim});
    return ssim;
}

// Searches for a setting whose samples reach TargetSSIM and applies it to m_set, returning true.
// On failure it returns false, with the start setting applied when planning succeeded. In every
// case TargetSSIM is 0 afterwards.
bool QualitySearch::run()
{
    const double target = m_target = m_set.numbers.TargetSSIM;
    if (!planSamples()) {
        m_set.numbers.TargetSSIM = 0;
        return false;
    }
    const QualityScale scale = m_scale.has() ? m_scale : BitrateScale;
    // The search moves along u: the setting itself, or the logarithm of a bit rate; "better"
    // is the sign of a step towards a better picture.
    const bool logarithmic = !m_scale.has();
    const auto toU = [&](double x) { return logarithmic ? std::log(x) : x; };
    const auto fromU = [&](double u) { return scale.clamp(logarithmic ? std::exp(u) : u); };
    const double better = scale.best > scale.worst ? 1 : -1;
    // A scale steps a tenth of its span (5.1 on 0 to 51); a bit rate doubles or halves.
    const double step = logarithmic ? std::log(2.0) : std::abs(scale.worst - scale.best) / 10;
    const double goal = ssimDecibels(target);

    const auto measured = [&](double setting) { return trial(setting).has_value(); };
    const auto fallBack = [&] {
        m_set.numbers.TargetSSIM = 0;
        apply(m_set, m_startSetting);
        return false;
    };
    // If the first trial fails, the start setting stays in place.
    if (!measured(m_startSetting))
        return fallBack();
    // Each pass that goes on adds one probe, so no more than MaxTrials trials run.
    while (int(m_probes.size()) < MaxTrials) {
        const Probe &last = m_probes.back();
        if (std::abs(last.ssim - target) <= SampleTolerance)
            break;
        // The nearest probe on each side of the goal; with none on one side, the two last.
        const Probe *below = nullptr, *above = nullptr;
        for (const Probe &p : m_probes) {
            if (p.ssim < target && (!below || p.ssim > below->ssim))
                below = &p;
            if (p.ssim >= target && (!above || p.ssim < above->ssim))
                above = &p;
        }
        double next;
        // a and b are the probes on either side of the target when both sides exist, else the two
        // latest probes; after the first probe, a is null.
        const Probe *a = below && above ? below : (m_probes.size() >= 2 ? &m_probes[m_probes.size() - 2] : nullptr);
        const Probe *b = below && above ? above : &last;
        const double slope = a ? (ssimDecibels(b->ssim) - ssimDecibels(a->ssim)) / (toU(b->setting) - toU(a->setting)) : 0;
        // Aims from a along the slope in decibels. On a scale from 0 (best) to 51, probes at 23
        // giving 20 dB and at 28 giving 18 dB make a slope of −0.4 per step; a 19 dB goal gives 23
        // + (19 − 20) / −0.4 = 25.5.
        if (a && std::isfinite(slope) && slope * better > 0) {
            next = fromU(toU(a->setting) + (goal - ssimDecibels(a->ssim)) / slope);
        } else {
            // No slope yet, or noise against it: a plain step towards the goal.
            const double direction = last.ssim < target ? better : -better;
            // The plain step is doubled once a second probe exists.
            next = fromU(toU(last.setting) + direction * step * (a ? 2 : 1));
        }
        // A setting already tried would add nothing, so the search ends there.
        const bool tried = std::any_of(m_probes.begin(), m_probes.end(),
                                       [&](const Probe &p) { return std::abs(p.setting - next) < 1e-6; });
        if (tried || !measured(next))
            break;
    }
    // A stop mid-search ignores the probes and applies the start setting.
    if (m_stop)
        return fallBack();

    // The setting between the nearest probes on either side of the target, else the nearest.
    const Probe *below = nullptr, *above = nullptr, *nearest = nullptr;
    for (const Probe &p : m_probes) {
        if (p.ssim < target && (!below || p.ssim > below->ssim))
            below = &p;
        if (p.ssim >= target && (!above || p.ssim < above->ssim))
            above = &p;
        if (!nearest || std::abs(p.ssim - target) < std::abs(nearest->ssim - target))
            nearest = &p;
    }
    // nearest is set here: reaching this point needs the first trial's probe.
    m_chosen = nearest->setting;
    // With probes on both sides and none within tolerance, the setting is interpolated in decibels
    // between them. 1000 kb/s at 18 dB and 2000 kb/s at 22 dB, with a 20 dB goal, give t = 0.5 and
    // the log midpoint of about 1414 kb/s.
    if (below && above && std::abs(nearest->ssim - target) > SampleTolerance) {
        const double t = (goal - ssimDecibels(below->ssim)) / (ssimDecibels(above->ssim) - ssimDecibels(below->ssim));
        m_chosen = fromU(toU(below->setting) + t * (toU(above->setting) - toU(below->setting)));
    }
    apply(m_set, m_chosen);
    m_set.numbers.TargetSSIM = 0;
    return true;
}

// One line with the target, the chosen setting, the sample count and length, and every trial's
// setting with its SSIM, in the order tried.
QString QualitySearch::summary() const
{
    QStringList trials;
    for (const Probe &p : m_probes)
        trials << QStringLiteral("%1: %2").arg(settingText(m_scale, p.setting)).arg(p.ssim, 0, 'f', 4);
    return QStringLiteral("Quality target SSIM %1: %2, from %3 samples of %4 s (%5)")
        .arg(m_target)
        .arg(settingText(m_scale, m_chosen))
        .arg(m_sampleStarts.size())
        .arg(m_sampleLength, 0, 'f', 1)
        .arg(trials.join(QStringLiteral(", ")));
}

// Measures the written file against the run's range of the source, reading to the end when
// RangeLength is 0 or less. It reports the result with the search's share of the job's time;
// elapsed time is held at 1 ms or more, so the share never divides by zero.
QString QualitySearch::wholeFileReport(const QString &writtenFile, qint64 searchMs, const QElapsedTimer &clock)
{
    const SsimMeasure whole = measureSsim(m_set.run.SourceFile, std::max(0.0, m_set.run.RangeStart),
                                          std::max(0.0, m_set.run.RangeLength), writtenFile, &m_stop);
    const double jobMs = double(std::max<qint64>(1, clock.elapsed()));
    const QString share = QStringLiteral("the search took %1% of the job (%2 of %3 s)")
                              .arg(qRound(100.0 * double(searchMs) / jobMs))
                              .arg(double(searchMs) / 1000, 0, 'f', 1)
                              .arg(jobMs / 1000, 0, 'f', 1);
    if (whole.frames == 0)
        return QStringLiteral("Quality target SSIM %1: %2; the whole file could not be measured: %3")
            .arg(m_target).arg(share, whole.errorText);
    return QStringLiteral("Quality target SSIM %1: the whole file has SSIM %2; %3")
        .arg(m_target).arg(whole.ssim, 0, 'f', 4).arg(share);
}

#include "platform/engine/ConversionRun.h"
#include "platform/engine/OutputCheck.h"
#include "platform/engine/PassFolders.h"
#include "platform/engine/SmartCut.h"
#include "platform/framesrv/ScriptSource.h"
#include "support/TextHelpers.h"
#include "support/Worker.h"

#include "platform/media/FilterChain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/cpu.h>
#include <libavutil/avstring.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libavutil/time.h>
}

using namespace EnginePresets;
using filteropt::number;
using filteropt::rational;

namespace {

constexpr size_t QueueDepth = 4;
constexpr int64_t ProgressInterval = 200000; // microseconds between progress events
constexpr double ReadPastRangeEnd = 3.0;     // seconds read beyond the range for reordering
constexpr double TargetTolerance = 0.03;     // a file within this share of its target size fits

// The decoder already runs beside the encoder on a thread of its own, so one frame thread
// per core keeps the cores busy; the automatic count adds one more, and with it one more
// picture held in memory. Runs side by side are given their share.
int decoderThreads(const EngineRunData &run) { return run.CodecThreads > 0 ? run.CodecThreads : av_cpu_count(); }

// A run given one core's share does all its work on one thread: a second thread would only
// contend for the core with the runs beside it and pay for handing every frame over.
bool oneThread(const EngineRunData &run) { return run.CodecThreads == 1; }

} // namespace

struct ConversionRun::Stream {
    int index = 0; // in m_streams
    AVStream *in = nullptr;
    AVStream *out = nullptr;
    bool video = false;
    bool primary = false; // the main picture or the main sound, which the file check reads back
    bool main = false;    // the main picture, or the main sound without one: the progress follows it
    AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
    bool copy = false;
    // Copied streams and converted subtitles reach the writing side as packets.
    bool byPackets() const { return copy || type == AVMEDIA_TYPE_SUBTITLE; }
    av::CodecPtr decoder, encoder;
    std::unique_ptr<SmartCut> cut; // a copied video cut on the asked pictures
    av::GraphPtr graph;
    AVFilterContext *source = nullptr, *sink = nullptr;
    int64_t startPts = 0; // input start in the stream's time base
    int64_t endPts = AV_NOPTS_VALUE;
    int64_t lastPts = AV_NOPTS_VALUE, lastStep = 0; // of the decoded frames, in the stream's time base
    // Added to every timestamp after the source's timestamps started again from a lower
    // value, as in files joined byte by byte: each part then follows the one before.
    int64_t seamOffset = 0;
    int64_t framesIn = 0, packetsOut = 0; // of the encoder, for the size limit
    int64_t recentPacketBytes = 0;        // a running average over the last few packets
    av::FramePtr decoded = av::makeFrame();
    av::PacketPtr encoded = av::makePacket();
    std::vector<uint8_t> subtitleBuffer; // a converted subtitle, before it becomes a packet
};

ConversionRun::ConversionRun(RunSettings settings, ProgressFn progress, NoteFn note)
    : m_set(std::move(settings)), m_progress(std::move(progress)), m_note(std::move(note)), m_queue(QueueDepth)
{
    m_interrupt.cancel = &m_stop;
}

ConversionRun::~ConversionRun() = default;

void ConversionRun::cancel()
{
    m_userCancel = true;
    m_stop = true;
    m_queue.wake();
    m_pause.wake();
}

bool ConversionRun::fail(int code, const QString &text)
{
    std::lock_guard lock(m_errorMutex);
    if (!m_errorCode && !m_userCancel) {
        m_errorCode = code;
        m_errorText = text;
    }
    m_stop = true;
    m_queue.wake();
    m_pause.wake();
    return false;
}

bool ConversionRun::failAv(int code, const QString &what, int averror)
{
    if (averror == AVERROR_EXIT && m_userCancel)
        return fail(code, QString());
    // A write that the disk refuses is named as such, whatever step met it.
    const QString writeError = writeErrorName(AVUNERROR(averror));
    if (!writeError.isEmpty())
        return fail(ErrorWrite, QStringLiteral("Cannot write %1: %2").arg(m_set.run.DestinationFile, writeError));
    return fail(code, QStringLiteral("%1: %2").arg(what, MediaProbe::errorText(averror)));
}

void ConversionRun::run()
{
    m_progressStart = av_gettime_relative();
    bool done = openSource() && measureSound() && plan();
    if (done && m_pass == 1)
        done = startPasses();
    done = done && openOutput() && transcode();
    if (done) {
        m_checkExpected = expectedOutput();
        m_checkDeclared = declaredSeconds();
    }
    m_streams.clear();
    m_out.reset(); // closes the file
    m_in.reset();
    if (done && !m_userCancel && finishFile())
        reportProgress(m_lastSeconds, true);
    m_file.reset(); // removes a file that was not committed
    m_passDir.reset();
}

// Runs the first pass over the whole range, then opens and plans the source afresh for the
// second, which writes the file.
bool ConversionRun::startPasses()
{
    for (auto &s : m_streams)
        if (!openEncoder(*s))
            return false;
    if (!transcode())
        return false;
    // The audio spends what its encoder makes of the sound, not its nominal rate; now that
    // it is known, the video gets what it leaves.
    if (m_plan.targetAudioRate > 0 && m_passAudioBytes > 0 && m_totalSeconds > 0) {
        const double audioRate = double(m_passAudioBytes) * 8 / m_totalSeconds;
        m_videoRateShift = int64_t(m_plan.targetAudioRate - audioRate);
        if (m_note && std::abs(m_videoRateShift) >= 1000)
            m_note(QStringLiteral("The audio takes %1 kb/s: video %2 kb/s in the second pass")
                       .arg(std::llround(audioRate / 1000)).arg(std::llround(double(secondPassRate()) / 1000)));
    }
    if (!secondPassFits())
        return false;
    m_streams.clear();
    m_in.reset();
    m_queue.reopen();
    m_pass = 2;
    m_lastSeconds = m_fedSeconds = 0;
    return openSource() && plan();
}

// The planned video rate, moved by what the first pass showed the audio to take.
int64_t ConversionRun::secondPassRate() const
{
    return std::max<int64_t>(1000, m_plan.video->bitrate + m_videoRateShift);
}

// The MPEG-style rate control refuses a second pass whose rate stays below what every
// frame costs at its coarsest quantizer, and FFmpeg 5.1 corrupts its memory on the way
// out of that refusal. So the least the first pass's statistics allow is worked out here,
// with the encoder's defaults (quantizer 31, I-frames at 0.8 of it and B-frames at 1.25),
// and a rate below it is refused first.
bool ConversionRun::secondPassFits()
{
    const VideoPlan &video = *m_plan.video;
    if (video.twoPass != TwoPass::Stats)
        return true;
    double leastBits = 0;
    int frames = 0;
    for (const QByteArray &entry : m_passStats.split(';')) {
        int type = 0;
        double quality = 0, intraBits = 0, interBits = 0, motionBits = 0, otherBits = 0;
        if (std::sscanf(entry.constData(), " in:%*d out:%*d type:%d q:%lf itex:%lf ptex:%lf mv:%lf misc:%lf", &type, &quality,
                        &intraBits, &interBits, &motionBits, &otherBits) != 6)
            continue;
        const double coarsest = 31.0 * FF_QP2LAMBDA * (type == AV_PICTURE_TYPE_I ? 0.8 : type == AV_PICTURE_TYPE_B ? 1.25 : 1.0);
        leastBits += quality * (intraBits + interBits + 1) / coarsest + motionBits + otherBits;
        ++frames;
    }
    const double seconds = frames / av_q2d(video.frameRate);
    if (frames == 0 || seconds <= 0)
        return true;
    const double leastRate = leastBits / seconds * 1.05;
    if (double(secondPassRate()) >= leastRate)
        return true;
    return fail(ErrorSettings, QStringLiteral("A target size of %1 MB leaves %2 kb/s for the video; %3 needs at least %4 kb/s for "
                                              "this video. Choose a larger target size.")
                                   .arg(m_set.numbers.TargetSizeMB, 0, 'g', 6).arg(secondPassRate() / 1000)
                                   .arg(QLatin1String(video.codec->name)).arg(std::llround(leastRate / 1000)));
}

bool ConversionRun::openSource()
{
    const EngineRunData &run = m_set.run;
    if (run.DestinationFile.isEmpty())
        return fail(ErrorOutput, QStringLiteral("No destination file is set."));
    if (QFileInfo::exists(run.DestinationFile) && !run.OverwriteOutput)
        return fail(ErrorDestination, QStringLiteral("The file %1 already exists.").arg(run.DestinationFile));
    QString reason;
    int err = 0;
    if (m_given && m_given->input) {
        // What the probe read while analysing the file is still buffered and comes first.
        // From here its reads answer to this run: its cancel, and no deadline of the probe's.
        m_given->interrupt.cancel = &m_stop;
        m_given->interrupt.expireIn(0);
        m_in = std::move(m_given->input);
    } else {
        m_interrupt.expireIn(15.0);
        err = FrameServer::openInput(run.SourceFile, m_in, m_interrupt, &reason);
        m_interrupt.expireIn(0);
    }
    if (err < 0 && !reason.isEmpty())
        return fail(ErrorSource, QStringLiteral("Cannot open the source %1: %2").arg(run.SourceFile, reason));
    if (err < 0)
        return failAv(ErrorSource, QStringLiteral("Cannot open the source %1").arg(run.SourceFile), err);
    m_inputStart = m_in->start_time == AV_NOPTS_VALUE ? 0 : m_in->start_time;
    const double duration = m_in->duration > 0 ? double(m_in->duration) / AV_TIME_BASE : 0;
    m_startSeconds = std::max(0.0, run.RangeStart);
    m_lengthSeconds = std::max(0.0, run.RangeLength);
    if (duration > 0 && m_startSeconds >= duration)
        return fail(ErrorSettings, QStringLiteral("The range starts at %1 s, after the end of the source (%2 s).")
                                       .arg(m_startSeconds).arg(duration, 0, 'f', 1));
    m_totalSeconds = std::max(0.0, duration - m_startSeconds);
    if (m_lengthSeconds > 0 && (m_totalSeconds <= 0 || m_lengthSeconds < m_totalSeconds))
        m_totalSeconds = m_lengthSeconds;
    m_sizeLimit = int64_t(std::max(0, run.RangeSizeMB)) * 1024 * 1024;
    return true;
}

bool ConversionRun::plan()
{
    SourceStreams source = SourceStreams::read(m_in.get(), MediaProbe::bestVideoStream(m_in.get()),
                                               MediaProbe::bestAudioStream(m_in.get()), m_set.run.UnchosenStreams);
    const int videoIn = source.videoIndex, audioIn = source.audioIndex;
    source.seconds = m_totalSeconds;
    source.rendered = FrameServer::isScript(m_set.run.SourceFile);
    m_plan = planConversion(source, m_set);
    if (m_pass != 2) // the second pass plans the same again
        for (const QString &adjustment : m_plan.adjustments)
            qInfo().noquote() << "Adjusted:" << adjustment;
    if (m_plan.errorCode)
        return fail(m_plan.errorCode, m_plan.errorText);
    if (m_pass == 2)
        m_plan.video->bitrate = secondPassRate();
    if (m_pass == 0) {
        if (m_note && !m_plan.note.isEmpty())
            m_note(m_plan.note);
        // Told before anything is converted, and again when the file is done.
        for (const QString &loss : m_plan.leftOut) {
            qInfo().noquote() << "Left out:" << loss;
            if (m_note)
                m_note(loss);
        }
        const TwoPass twoPass = m_plan.video ? m_plan.video->twoPass : TwoPass::None;
        if (twoPass == TwoPass::X264 || twoPass == TwoPass::X265) {
            for (const QString &name : PassFolders::removeStale(QDir::tempPath()))
                qInfo().noquote() << "Removed the first-pass files of a run that was killed:" << name;
            m_passDir = std::make_unique<QTemporaryDir>(PassFolders::pathTemplate(QDir::tempPath()));
            if (!m_passDir->isValid())
                return fail(ErrorOutput, QStringLiteral("Cannot create a folder for the first pass: %1").arg(m_passDir->errorString()));
        }
        if (twoPass != TwoPass::None)
            m_pass = 1;
    }

    m_streamOfInput.assign(m_in->nb_streams, -1);
    const auto addStream = [this, videoIn, audioIn](int input, AVMediaType type, bool copy) -> Stream & {
        auto s = std::make_unique<Stream>();
        s->index = int(m_streams.size());
        s->in = m_in->streams[input];
        s->type = type;
        s->video = type == AVMEDIA_TYPE_VIDEO;
        s->primary = input == videoIn || input == audioIn;
        s->main = input == (videoIn >= 0 && m_plan.video && m_part != Part::AllButMainVideo ? videoIn : audioIn);
        s->copy = copy;
        m_streamOfInput[input] = s->index;
        m_streams.push_back(std::move(s));
        return *m_streams.back();
    };
    // In the source's order, so that a copied file lists its streams as the source does.
    for (const StreamChoice &choice : m_plan.streams) {
        if (choice.action == StreamAction::Drop)
            continue;
        const bool copy = choice.action == StreamAction::Copy;
        const bool mainVideo = choice.index == videoIn, mainAudio = choice.index == audioIn;
        if ((m_part == Part::MainVideo && !mainVideo) || (m_part == Part::AllButMainVideo && mainVideo))
            continue;
        // The first pass encodes the video, and the main sound only to learn its size.
        if (m_pass == 1 && !mainVideo && !(mainAudio && !copy))
            continue;
        Stream &s = addStream(choice.index, choice.type, copy);
        if (copy && mainVideo && m_plan.video->exactCut) {
            s.cut = std::make_unique<SmartCut>(s.in, decoderThreads(m_set.run), [this, index = s.index](av::PacketPtr packet) {
                return hand(Work{index, nullptr, std::move(packet)});
            });
            if (const int err = s.cut->open(); err < 0)
                return failAv(ErrorCodec, QStringLiteral("Cannot cut the video on its pictures"), err);
        }
        if (copy)
            continue;
        if (mainVideo && !setupVideo(s, *m_plan.video))
            return false;
        if (choice.type == AVMEDIA_TYPE_AUDIO && !setupAudio(s, mainAudio ? *m_plan.audio : *choice.audio, mainAudio))
            return false;
        if (choice.type == AVMEDIA_TYPE_SUBTITLE && !setupSubtitle(s, choice.codec))
            return false;
    }
    return true;
}

// Text subtitles are decoded to their common form and written in the container's own text.
bool ConversionRun::setupSubtitle(Stream &s, const AVCodec *codec)
{
    int err = MediaProbe::openDecoder(s.in, s.decoder);
    if (err < 0)
        return failAv(ErrorCodec, QStringLiteral("Cannot decode the source subtitles"), err);
    s.encoder.reset(avcodec_alloc_context3(codec));
    AVCodecContext *enc = s.encoder.get();
    if (!enc)
        return failAv(ErrorCodec, QStringLiteral("Cannot set up the subtitle encoder"), AVERROR(ENOMEM));
    enc->time_base = AV_TIME_BASE_Q;
    const AVCodecContext *dec = s.decoder.get();
    if (dec->subtitle_header_size > 0) {
        if (!(enc->subtitle_header = static_cast<uint8_t *>(av_mallocz(size_t(dec->subtitle_header_size) + 1))))
            return failAv(ErrorCodec, QStringLiteral("Cannot set up the subtitle encoder"), AVERROR(ENOMEM));
        std::memcpy(enc->subtitle_header, dec->subtitle_header, size_t(dec->subtitle_header_size));
        enc->subtitle_header_size = dec->subtitle_header_size;
    }
    return true;
}

// One subtitle packet decoded and encoded again at once: its packet goes on as a copied
// one would, in the source stream's time base.
bool ConversionRun::convertSubtitle(Stream &s, AVPacket *packet)
{
    AVSubtitle subtitle{};
    int got = 0;
    int err = avcodec_decode_subtitle2(s.decoder.get(), &subtitle, &got, packet);
    if (err < 0 || !got)
        return true; // a damaged subtitle costs that subtitle
    std::unique_ptr<AVSubtitle, void (*)(AVSubtitle *)> owned(&subtitle, avsubtitle_free);
    if (subtitle.pts == AV_NOPTS_VALUE) {
        const int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (ts == AV_NOPTS_VALUE)
            return true; // a cue with no time has no place
        subtitle.pts = av_rescale_q(ts, s.in->time_base, AV_TIME_BASE_Q);
    }
    subtitle.pts += av_rescale_q(subtitle.start_display_time, {1, 1000}, AV_TIME_BASE_Q);
    subtitle.end_display_time -= subtitle.start_display_time;
    subtitle.start_display_time = 0;
    // The encoders write into a buffer of the caller's, with no way to ask its size first.
    constexpr size_t MaxSubtitleBytes = 1 << 20;
    s.subtitleBuffer.resize(MaxSubtitleBytes);
    const int size = avcodec_encode_subtitle(s.encoder.get(), s.subtitleBuffer.data(), int(MaxSubtitleBytes), &subtitle);
    if (size < 0)
        return failAv(ErrorCodec, QStringLiteral("Converting the subtitles failed"), size);
    Work work{s.index, nullptr, av::makePacket()};
    if (!work.packet || (err = av_new_packet(work.packet.get(), size)) < 0)
        return failAv(ErrorCodec, QStringLiteral("Converting the subtitles failed"), work.packet ? err : AVERROR(ENOMEM));
    std::memcpy(work.packet->data, s.subtitleBuffer.data(), size_t(size));
    work.packet->pts = work.packet->dts = av_rescale_q(subtitle.pts, AV_TIME_BASE_Q, s.in->time_base);
    work.packet->duration = av_rescale_q(subtitle.end_display_time, {1, 1000}, s.in->time_base);
    return hand(std::move(work));
}

bool ConversionRun::setupVideo(Stream &s, const VideoPlan &plan)
{
    int err = MediaProbe::openDecoder(s.in, s.decoder, decoderThreads(m_set.run));
    if (err < 0)
        return failAv(ErrorCodec, QStringLiteral("Cannot decode the source video"), err);
    const AVCodecContext *dec = s.decoder.get();

    FilterChain chain;
    chain.add("buffer", {{"width", number(int64_t(dec->width))},
                         {"height", number(int64_t(dec->height))},
                         {"pix_fmt", av_get_pix_fmt_name(dec->pix_fmt)},
                         {"time_base", rational(s.in->time_base)},
                         {"pixel_aspect", rational(dec->sample_aspect_ratio.num ? dec->sample_aspect_ratio : AVRational{1, 1})},
                         {"frame_rate", rational(plan.frameRate)}});
    if (m_startSeconds > 0 || m_lengthSeconds > 0)
        chain.add("trim", trimOptions()).add("setpts", {{"expr", "PTS-STARTPTS"}});
    if (plan.rotation == 90 || plan.rotation == 270)
        chain.add("transpose", {{"dir", plan.rotation == 90 ? "clock" : "cclock"}});
    else if (plan.rotation == 180)
        chain.add("hflip").add("vflip");
    const bool letterbox = plan.pictureWidth > 0;
    chain.add("scale", {{"w", number(int64_t(letterbox ? plan.pictureWidth : plan.width))},
                        {"h", number(int64_t(letterbox ? plan.pictureHeight : plan.height))},
                        {"flags", "bicubic"}});
    if (letterbox)
        chain.add("pad", {{"width", number(int64_t(plan.width))},
                          {"height", number(int64_t(plan.height))},
                          {"x", number(int64_t((plan.width - plan.pictureWidth) / 2))},
                          {"y", number(int64_t((plan.height - plan.pictureHeight) / 2))}});
    if (plan.aspect.num)
        chain.add("setdar", {{"dar", rational(plan.aspect)}});
    chain.add("fps", {{"fps", rational(plan.frameRate)}})
        .add("format", {{"pix_fmts", av_get_pix_fmt_name(plan.pixel)}})
        .add("buffersink");
    if ((err = chain.configure()) < 0)
        return failAv(ErrorCodec, QStringLiteral("Cannot build the video filters"), err);
    s.source = chain.source();
    s.sink = chain.sink();
    s.graph = chain.takeGraph();

    s.encoder.reset(avcodec_alloc_context3(plan.codec));
    AVCodecContext *enc = s.encoder.get();
    if (!enc)
        return failAv(ErrorCodec, QStringLiteral("Cannot set up the video encoder"), AVERROR(ENOMEM));
    enc->width = av_buffersink_get_w(s.sink);
    enc->height = av_buffersink_get_h(s.sink);
    enc->pix_fmt = AVPixelFormat(av_buffersink_get_format(s.sink));
    enc->sample_aspect_ratio = av_buffersink_get_sample_aspect_ratio(s.sink);
    enc->time_base = av_buffersink_get_time_base(s.sink);
    enc->framerate = plan.frameRate;
    enc->thread_count = m_set.run.CodecThreads;
    enc->codec_tag = plan.codecTag;
    if (plan.simpleProfile) {
        enc->profile = FF_PROFILE_MPEG4_SIMPLE;
        enc->max_b_frames = 0;
    }
    enc->bit_rate = plan.bitrate;
    enc->rc_max_rate = plan.maxRate;
    enc->rc_min_rate = plan.minRate;
    enc->rc_buffer_size = int(plan.bufferSize);
    if (plan.qMin)
        enc->qmin = plan.qMin;
    if (plan.qMax)
        enc->qmax = plan.qMax;
    if (plan.fixedQuantizer) {
        enc->flags |= AV_CODEC_FLAG_QSCALE;
        enc->global_quality = FF_QP2LAMBDA * plan.fixedQuantizer;
    }
    if (plan.options && (err = av_opt_set_from_string(enc->priv_data, plan.options, nullptr, "=", ":")) < 0)
        return failAv(ErrorSettings, QStringLiteral("The %1 encoder refuses its options").arg(QLatin1String(plan.codec->name)), err);
    if (plan.rateFactor >= 0 && (err = av_opt_set_double(enc->priv_data, "crf", plan.rateFactor, 0)) < 0)
        return failAv(ErrorSettings, QStringLiteral("The %1 encoder takes no rate factor").arg(QLatin1String(plan.codec->name)), err);
    return m_pass == 0 || setupPass(enc, plan);
}

bool ConversionRun::setupPass(AVCodecContext *enc, const VideoPlan &plan)
{
    enc->flags |= m_pass == 1 ? AV_CODEC_FLAG_PASS1 : AV_CODEC_FLAG_PASS2;
    const QByteArray statsFile = m_passDir ? QFile::encodeName(m_passDir->filePath(QStringLiteral("stats"))) : QByteArray();
    int err = 0;
    switch (plan.twoPass) {
    case TwoPass::None:
        break;
    case TwoPass::Stats:
    case TwoPass::StatsAtEnd:
        if (m_pass == 2) {
            if (m_passStats.isEmpty())
                return fail(ErrorCodec, QStringLiteral("The first pass of %1 gave nothing to go on.").arg(QLatin1String(plan.codec->name)));
            // Freed with the encoder.
            if (!(enc->stats_in = av_strdup(m_passStats.constData())))
                err = AVERROR(ENOMEM);
        }
        break;
    case TwoPass::X264:
        err = av_opt_set(enc->priv_data, "stats", statsFile.constData(), 0);
        break;
    case TwoPass::X265: {
        // Added to the encoder's own parameters; a dictionary takes the path as it is.
        AVDictionary *params = nullptr;
        err = av_opt_get_dict_val(enc->priv_data, "x265-params", 0, &params);
        if (err >= 0)
            err = av_dict_set(&params, "pass", m_pass == 1 ? "1" : "2", 0);
        if (err >= 0)
            err = av_dict_set(&params, "stats", statsFile.constData(), 0);
        if (err >= 0)
            err = av_opt_set_dict_val(enc->priv_data, "x265-params", params, 0);
        av_dict_free(&params);
        break;
    }
    }
    if (err < 0)
        return failAv(ErrorSettings, QStringLiteral("The %1 encoder refuses two passes").arg(QLatin1String(plan.codec->name)), err);
    return true;
}

void ConversionRun::keepPassStats(const AVCodecContext *enc, bool flushed)
{
    if (!enc->stats_out)
        return;
    const TwoPass kind = m_plan.video->twoPass;
    if (kind == TwoPass::Stats && !flushed)
        m_passStats += enc->stats_out;
    else if (kind == TwoPass::StatsAtEnd && flushed)
        m_passStats = enc->stats_out;
}

FilterChain::Options ConversionRun::trimOptions() const
{
    FilterChain::Options options;
    if (m_startSeconds > 0)
        options.emplace_back("start", number(m_startSeconds));
    if (m_lengthSeconds > 0)
        options.emplace_back("end", number(m_startSeconds + m_lengthSeconds));
    return options;
}

bool ConversionRun::setupAudio(Stream &s, const AudioPlan &plan, bool main)
{
    int err = MediaProbe::openDecoder(s.in, s.decoder, decoderThreads(m_set.run));
    if (err < 0)
        return failAv(ErrorCodec, QStringLiteral("Cannot decode the source audio"), err);
    AVCodecContext *dec = s.decoder.get();

    FilterChain chain;
    chain.add("abuffer", {{"time_base", rational(s.in->time_base)},
                          {"sample_rate", number(int64_t(dec->sample_rate))},
                          {"sample_fmt", av_get_sample_fmt_name(dec->sample_fmt)},
                          {"channel_layout", av::layoutName(dec->ch_layout)}});
    if (m_startSeconds > 0 || m_lengthSeconds > 0)
        chain.add("atrim", trimOptions()).add("asetpts", {{"expr", "PTS-STARTPTS"}});
    if (main && m_sound) {
        // Brought to the measured channels and rate first, so the gain meets the sound measured.
        chain.add("aresample").add("aformat", {{"sample_rates", number(int64_t(plan.sampleRate))},
                                               {"channel_layouts", plan.layout.name()}});
        const QString limiting = addLoudnessFilters(chain, m_set.loudness, *m_sound, plan.sampleRate);
        if (!limiting.isEmpty() && m_pass != 2 && m_note)
            m_note(limiting);
    }
    chain.add("aresample")
        .add("aformat", {{"sample_fmts", av_get_sample_fmt_name(plan.format)},
                         {"sample_rates", number(int64_t(plan.sampleRate))},
                         {"channel_layouts", plan.layout.name()}})
        .add("abuffersink");
    if ((err = chain.configure()) < 0)
        return failAv(ErrorCodec, QStringLiteral("Cannot build the audio filters"), err);
    s.source = chain.source();
    s.sink = chain.sink();
    s.graph = chain.takeGraph();

    s.encoder.reset(avcodec_alloc_context3(plan.codec));
    AVCodecContext *enc = s.encoder.get();
    if (!enc || (err = av_channel_layout_copy(&enc->ch_layout, &plan.layout.get())) < 0)
        return failAv(ErrorCodec, QStringLiteral("Cannot set up the audio encoder"), enc ? err : AVERROR(ENOMEM));
    enc->sample_fmt = plan.format;
    enc->sample_rate = plan.sampleRate;
    enc->time_base = {1, plan.sampleRate};
    enc->thread_count = m_set.run.CodecThreads;
    enc->bit_rate = plan.bitrate;
    if (plan.quality >= 0) {
        enc->flags |= AV_CODEC_FLAG_QSCALE;
        enc->global_quality = FF_QP2LAMBDA * plan.quality;
    }
    return true;
}

bool ConversionRun::openOutput()
{
    QString error;
    m_file = std::make_unique<OutputFile>(m_set.run.DestinationFile, m_set.run.ReplaceableFile);
    if (const int e = m_file->create(error))
        return fail(writeErrorName(e).isEmpty() ? ErrorOutput : ErrorWrite, error);

    AVFormatContext *raw = nullptr;
    int err = avformat_alloc_output_context2(&raw, m_plan.muxer, nullptr, nullptr);
    if (err < 0)
        return failAv(ErrorOutput, QStringLiteral("Cannot create the output"), err);
    m_out.reset(raw);
    raw->interrupt_callback = {&MediaProbe::Interrupt::check, &m_interrupt};

    for (auto &s : m_streams) {
        s->out = avformat_new_stream(raw, nullptr);
        if (!s->out)
            return failAv(ErrorOutput, QStringLiteral("Cannot create the output"), AVERROR(ENOMEM));
        if (s->copy) {
            if ((err = avcodec_parameters_copy(s->out->codecpar, s->cut ? s->cut->parameters() : s->in->codecpar)) < 0)
                return failAv(ErrorOutput, QStringLiteral("Cannot copy the stream"), err);
            s->out->codecpar->codec_tag = 0;
            s->out->time_base = s->in->time_base;
            s->out->sample_aspect_ratio = s->in->sample_aspect_ratio;
            s->out->avg_frame_rate = s->in->avg_frame_rate;
            // A copied picture is not turned, so the player still needs the matrix that turns it.
            size_t size = 0;
            if (const uint8_t *matrix = av_stream_get_side_data(s->in, AV_PKT_DATA_DISPLAYMATRIX, &size)) {
                uint8_t *copy = av_stream_new_side_data(s->out, AV_PKT_DATA_DISPLAYMATRIX, size);
                if (!copy)
                    return failAv(ErrorOutput, QStringLiteral("Cannot copy the stream"), AVERROR(ENOMEM));
                std::memcpy(copy, matrix, size);
            }
        } else if (!openEncoder(*s)) {
            return false;
        }
        if ((err = copyStreamDetails(*s)) < 0)
            return failAv(ErrorOutput, QStringLiteral("Cannot copy the stream"), err);
    }

    if ((err = writeTags()) < 0)
        return failAv(ErrorOutput, QStringLiteral("Cannot set the tags"), err);
    if (m_plan.format->holdsChapters && (err = copyChapters()) < 0)
        return failAv(ErrorOutput, QStringLiteral("Cannot carry the chapters over"), err);

    if (!(raw->oformat->flags & AVFMT_NOFILE)) {
        const QByteArray url = "file:" + QFile::encodeName(m_file->path());
        err = avio_open2(&raw->pb, url.constData(), AVIO_FLAG_WRITE, &raw->interrupt_callback, nullptr);
        if (err < 0)
            return failAv(ErrorOutput, QStringLiteral("Cannot write %1").arg(m_file->path()), err);
        // The QuickTime family's muxer reads its own file back to move the index.
        av_freep(&raw->url);
        if (!(raw->url = av_strdup(url.constData())))
            return failAv(ErrorOutput, QStringLiteral("Cannot create the output"), AVERROR(ENOMEM));
    }
    // MP4, MOV and 3GP files put their index first, so they play while they download.
    AVDictionary *muxerOptions = nullptr;
    const AVClass *muxerClass = raw->oformat->priv_class;
    if (muxerClass && av_opt_find(&muxerClass, "movflags", nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ)
        && (err = av_dict_set(&muxerOptions, "movflags", "+faststart", 0)) < 0)
        return failAv(ErrorOutput, QStringLiteral("Cannot create the output"), err);
    err = avformat_write_header(raw, &muxerOptions);
    av_dict_free(&muxerOptions);
    if (err < 0)
        return failAv(ErrorSettings, QStringLiteral("%1 files cannot hold these streams")
                                         .arg(ConvertToExtension(m_set.choice(EngineChoice::OutputFormat)).toUpper()), err);
    return true;
}

// What a player shows of a stream and which track it picks: language, name, the default
// and forced marks. An attachment is nothing without its name and type.
int ConversionRun::copyStreamDetails(const Stream &s)
{
    s.out->disposition = s.in->disposition;
    if (s.type == AVMEDIA_TYPE_ATTACHMENT)
        return av_dict_copy(&s.out->metadata, s.in->metadata, 0);
    int err = 0;
    for (const char *key : {"language", "title", "handler_name"})
        if (const AVDictionaryEntry *e = av_dict_get(s.in->metadata, key, nullptr, 0); e && err >= 0)
            err = av_dict_set(&s.out->metadata, key, e->value, 0);
    return err;
}

// Two passes for the loudness: the first measures the main sound, as the run will encode it,
// so that the second can give it one gain. A job that measured its items already hands the
// measure over.
bool ConversionRun::measureSound()
{
    const LoudnessSettings &loudness = m_set.loudness;
    if (!loudness.on())
        return true;
    QString error;
    m_sound = loudness.measured ? loudness.measured : measureLoudness(m_set, &m_stop, &error);
    if (m_stop)
        return false;
    if (!m_sound)
        return error.isEmpty() || fail(ErrorCodec, error);
    const LoudnessMeasure measured = *m_sound;
    // A limiter holding peaks down takes loudness with them: the gain grows by what a trial of
    // gain and limiter fell short, until the item lands. An album's one gain stays as it is,
    // so the items keep their distances.
    for (int trial = 0; trial < 3 && !loudness.album && m_sound->audible() && loudnessGain(loudness, *m_sound).limits();
         ++trial) {
        const std::optional<LoudnessMeasure> limited = measureLoudness(m_set, &m_stop, &error, &*m_sound);
        if (m_stop)
            return false;
        if (!limited)
            return fail(ErrorCodec, error);
        const double shortfall = loudness.target - limited->integrated;
        if (std::abs(shortfall) <= 0.1)
            break;
        m_sound->integrated -= shortfall;
    }
    if (m_note)
        m_note(QStringLiteral("Loudness %1 LUFS, true peak %2 dBTP, range %3 LU: gain %4 dB to %5 LUFS")
                   .arg(measured.integrated, 0, 'f', 1).arg(measured.truePeak, 0, 'f', 1).arg(measured.range, 0, 'f', 1)
                   .arg(loudnessGain(loudness, *m_sound).gain, 0, 'f', 2).arg(loudness.target));
    return true;
}

// The source's global tags carried over (the creation time, the place, the title and the
// rest), then the run's own texts in their place. Keys that describe the source's container
// or encoder rather than its content stay behind.
int ConversionRun::writeTags()
{
    static const char *const containerKeys[] = {"major_brand", "minor_version", "compatible_brands", "encoder", "duration"};
    AVDictionary *tags = nullptr;
    const AVDictionaryEntry *e = nullptr;
    int err = 0;
    while (err >= 0 && (e = av_dict_get(m_in->metadata, "", e, AV_DICT_IGNORE_SUFFIX))) {
        const bool containerKey = std::any_of(std::begin(containerKeys), std::end(containerKeys),
                                              [e](const char *key) { return av_strcasecmp(key, e->key) == 0; });
        // The source's ReplayGain no longer holds once the loudness has been evened out.
        const bool staleGain = m_set.loudness.on() && av_strncasecmp(e->key, "REPLAYGAIN_", 11) == 0;
        if (!containerKey && !staleGain)
            err = av_dict_set(&tags, e->key, e->value, 0);
    }
    if (m_sound && !m_plan.video)
        for (const auto &[key, value] : replayGainTags(m_set.loudness, *m_sound))
            if (err >= 0)
                err = av_dict_set(&tags, key.toUtf8().constData(), value.toUtf8().constData(), 0);
    const std::pair<const char *, const QString &> own[] = {{"title", m_set.run.MetaTitle}, {"artist", m_set.run.MetaAuthor},
                                                            {"author", m_set.run.MetaAuthor}, {"comment", m_set.run.MetaComment}};
    // Keys match whatever their case, so "TITLE" carried from Matroska gives way too.
    for (const auto &[key, value] : own)
        if (!value.isEmpty() && err >= 0)
            err = av_dict_set(&tags, key, value.toUtf8().constData(), 0);
    AVFormatContext *out = m_out.get();
    if (err >= 0)
        err = av_dict_copy(&out->metadata, tags, 0);
    for (unsigned i = 0; m_plan.format->tagsPerStream && err >= 0 && i < out->nb_streams; ++i)
        err = av_dict_copy(&out->streams[i]->metadata, tags, 0);
    av_dict_free(&tags);
    return err;
}

// The chapters that fall within the range, moved to the range's start. A chapter the range
// only grazes stays behind: a file whose audio starts a few milliseconds early would
// otherwise open with a blip of the chapter before.
int ConversionRun::copyChapters()
{
    AVFormatContext *out = m_out.get();
    for (unsigned i = 0; i < m_in->nb_chapters; ++i) {
        const AVChapter *in = m_in->chapters[i];
        const auto ticks = [in](double seconds) { return av_rescale_q(int64_t(seconds * AV_TIME_BASE), AV_TIME_BASE_Q, in->time_base); };
        const int64_t offset = av_rescale_q(m_inputStart, AV_TIME_BASE_Q, in->time_base) + ticks(m_startSeconds);
        const int64_t length = m_lengthSeconds > 0 ? ticks(m_lengthSeconds) : INT64_MAX;
        const int64_t start = std::max<int64_t>(0, in->start - offset), end = std::min(length, in->end - offset);
        if (end - start <= 0 || end - start < std::min(ticks(0.5), (in->end - in->start) / 2))
            continue;
        auto *chapter = static_cast<AVChapter *>(av_mallocz(sizeof(AVChapter)));
        if (!chapter)
            return AVERROR(ENOMEM);
        chapter->id = in->id;
        chapter->time_base = in->time_base;
        chapter->start = start;
        chapter->end = end;
        // Owned by the output from here on; avformat_free_context frees it.
        int err = av_dynarray_add_nofree(&out->chapters, reinterpret_cast<int *>(&out->nb_chapters), chapter);
        if (err < 0) {
            av_free(chapter);
            return err;
        }
        if ((err = av_dict_copy(&chapter->metadata, in->metadata, 0)) < 0)
            return err;
    }
    return 0;
}

bool ConversionRun::openEncoder(Stream &s)
{
    AVCodecContext *enc = s.encoder.get();
    if (m_plan.muxer->flags & AVFMT_GLOBALHEADER)
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const AVCodec *codec = enc->codec; // a failed open forgets it
    int err = avcodec_open2(enc, codec, nullptr);
    if (err < 0)
        return failAv(ErrorSettings, QStringLiteral("The %1 encoder refuses the settings").arg(QLatin1String(codec->name)), err);
    if (!s.video && enc->frame_size > 0 && !(enc->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE))
        av_buffersink_set_frame_size(s.sink, unsigned(enc->frame_size));
    if (m_pass == 1)
        return true; // the first pass writes nothing
    if ((err = avcodec_parameters_from_context(s.out->codecpar, enc)) < 0)
        return failAv(ErrorOutput, QStringLiteral("Cannot create the output"), err);
    // What the encoder declares about its stream, its buffer and peak rate above all: the
    // MPEG program stream muxer sizes its mux rate from it, and without it falls behind
    // the video at every peak.
    for (int i = 0; i < enc->nb_coded_side_data; ++i) {
        const AVPacketSideData &data = enc->coded_side_data[i];
        uint8_t *copy = av_stream_new_side_data(s.out, data.type, data.size);
        if (!copy)
            return failAv(ErrorOutput, QStringLiteral("Cannot create the output"), AVERROR(ENOMEM));
        std::memcpy(copy, data.data, data.size);
    }
    s.out->time_base = enc->time_base;
    if (s.video) {
        s.out->avg_frame_rate = enc->framerate;
        s.out->sample_aspect_ratio = enc->sample_aspect_ratio;
    }
    return true;
}

bool ConversionRun::transcode()
{
    if (m_startSeconds > 0) {
        const int64_t target = m_inputStart + int64_t(m_startSeconds * AV_TIME_BASE);
        avformat_seek_file(m_in.get(), -1, INT64_MIN, target, target, 0); // failing: trim reads from the start
    }
    for (auto &s : m_streams) {
        // What goes on as packets is cut at the range's start here; the filters cut the rest.
        const int64_t cut = s->byPackets() ? int64_t(m_startSeconds * AV_TIME_BASE) : 0;
        s->startPts = av_rescale_q(m_inputStart + cut, AV_TIME_BASE_Q, s->in->time_base);
        // From the source's start, whether or not the range's start is cut here.
        if (m_lengthSeconds > 0)
            s->endPts = av_rescale_q(m_inputStart + int64_t((m_startSeconds + m_lengthSeconds) * AV_TIME_BASE), AV_TIME_BASE_Q,
                                     s->in->time_base);
        if (s->cut)
            s->cut->setRange(s->startPts, s->endPts);
    }

    // Its failures are told on its own thread: the reading side waits on the queue, not
    // on events. Stopping it (when this side leaves by an exception) ends the queue.
    Worker encoder(nullptr);
    if (!oneThread(m_set.run))
        encoder.start(
            [this](std::stop_token stop) {
                const std::stop_callback end(stop, [this] {
                    m_stop = true;
                    m_queue.close();
                });
                encodeLoop();
            },
            [this](const QString &what) { fail(ErrorCodec, QStringLiteral("Encoding broke off: ") + what); });
    av::PacketPtr packet = av::makePacket();
    if (!packet)
        failAv(ErrorCodec, QStringLiteral("Reading the source failed"), AVERROR(ENOMEM));
    while (!stopping()) {
        m_pause.waitWhilePaused(m_stop);
        if (m_stop)
            break;
        int err = av_read_frame(m_in.get(), packet.get());
        if (err == AVERROR_EOF)
            break;
        if (err < 0) {
            if (!m_stop)
                failAv(ErrorSource, QStringLiteral("Reading the source failed"), err);
            break;
        }
        const int index = packet->stream_index < int(m_streamOfInput.size()) ? m_streamOfInput[packet->stream_index] : -1;
        if (index < 0) {
            av_packet_unref(packet.get());
            continue;
        }
        Stream &s = *m_streams[index];
        const int64_t ts = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
        if (s.endPts != AV_NOPTS_VALUE && ts != AV_NOPTS_VALUE) {
            const double past = (ts - s.endPts) * av_q2d(s.in->time_base);
            if (past > ReadPastRangeEnd)
                break;
            if (s.byPackets() && !s.cut && past >= 0) {
                av_packet_unref(packet.get());
                continue;
            }
        }
        if (m_startSeconds > 0 && s.byPackets() && !s.cut && ts != AV_NOPTS_VALUE && ts + packet->duration < s.startPts) {
            av_packet_unref(packet.get());
            continue;
        }
        if (s.cut) {
            // Sees every packet from the keyframe before the range: it decodes those it
            // encodes again and leaves out the rest.
            if (const int err = s.cut->feed(packet.get()); err < 0) {
                failAv(ErrorCodec, QStringLiteral("Cutting the video failed"), err);
                break;
            }
        } else if (s.type == AVMEDIA_TYPE_SUBTITLE && !s.copy) {
            if (!convertSubtitle(s, packet.get()))
                break;
        } else if (s.copy) {
            Work work{index, nullptr, av::makePacket()};
            if (!work.packet) {
                failAv(ErrorCodec, QStringLiteral("Copying the stream failed"), AVERROR(ENOMEM));
                break;
            }
            av_packet_move_ref(work.packet.get(), packet.get());
            if (!hand(std::move(work)))
                break;
        } else if (!decodePacket(s, packet.get())) {
            break;
        }
        av_packet_unref(packet.get());
    }
    finishCuts();
    endStreams();
    m_queue.close();
    encoder.wait();
    if (m_stop)
        return false;
    if (m_pass == 1)
        return true; // the first pass writes nothing
    int err = av_write_trailer(m_out.get());
    if (err < 0)
        return failAv(ErrorOutput, QStringLiteral("Finishing the file failed"), err);
    // Closing writes what is still buffered: its failure is a failed file too.
    if (m_out->pb && !(m_out->oformat->flags & AVFMT_NOFILE) && (err = avio_closep(&m_out->pb)) < 0)
        return failAv(ErrorOutput, QStringLiteral("Finishing the file failed"), err);
    if (m_sizeReached && m_out->pb)
        qInfo().noquote() << QStringLiteral("Size limit of %1 MB: reading stopped at %2 bytes; the frames the encoders "
                                            "still held took the file to %3 bytes")
                                 .arg(m_set.run.RangeSizeMB).arg(m_sizeAtLimit).arg(avio_size(m_out->pb));
    return true;
}

// The groups of pictures the exact cuts still hold are cut and written, and the log told
// how much was copied.
void ConversionRun::finishCuts()
{
    for (auto &s : m_streams) {
        if (!s->cut || stopping())
            continue;
        if (const int err = s->cut->finish(); err < 0) {
            failAv(ErrorCodec, QStringLiteral("Cutting the video failed"), err);
            return;
        }
        const QString text = QStringLiteral("Cut on the asked pictures: %1 pictures copied, %2 encoded again")
                                 .arg(s->cut->copiedPictures()).arg(s->cut->encodedPictures());
        qInfo().noquote() << text;
        if (m_note)
            m_note(text);
    }
}

// Drains decoders and filters, then tells the encoder each stream has ended. At the size
// limit nothing more is decoded, but the encoders still give up the frames they hold:
// dropping them would end the file on pictures whose neighbours are missing. The file may
// therefore pass the limit by what the encoders had buffered.
void ConversionRun::endStreams()
{
    for (size_t i = 0; i < m_streams.size() && !m_stop; ++i) {
        Stream &s = *m_streams[i];
        if (!m_sizeReached && !s.byPackets() && decodePacket(s, nullptr)) {
            // Ending the filters where the last picture ends, not where it starts, lets the
            // frame-rate filter keep that picture; a lone picture lasts one nominal frame.
            int err;
            if (s.video && s.lastPts != AV_NOPTS_VALUE) {
                const AVRational rate = av_guess_frame_rate(m_in.get(), s.in, nullptr);
                const int64_t step = s.lastStep ? s.lastStep
                                   : rate.num > 0 ? std::max<int64_t>(1, av_rescale_q(1, av_inv_q(rate), s.in->time_base))
                                                  : 1;
                err = av_buffersrc_close(s.source, s.lastPts + step, 0);
            } else {
                err = av_buffersrc_add_frame_flags(s.source, nullptr, 0);
            }
            if (err < 0)
                failAv(ErrorCodec, QStringLiteral("Filtering failed"), err);
            else
                pullFiltered(s);
        }
        hand(Work{int(i), nullptr, nullptr, true});
    }
}

bool ConversionRun::decodePacket(Stream &s, const AVPacket *packet)
{
    int err = avcodec_send_packet(s.decoder.get(), packet);
    // A damaged packet costs a frame, not the run.
    if (err < 0 && err != AVERROR_EOF && err != AVERROR_INVALIDDATA && err != AVERROR(EAGAIN))
        return failAv(ErrorCodec, QStringLiteral("Decoding the source failed"), err);
    while (!stopping()) {
        err = avcodec_receive_frame(s.decoder.get(), s.decoded.get());
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
            return true;
        if (err == AVERROR_INVALIDDATA)
            continue;
        if (err < 0)
            return failAv(ErrorCodec, QStringLiteral("Decoding the source failed"), err);
        AVFrame *frame = s.decoded.get();
        frame->pts = frame->best_effort_timestamp;
        if (frame->pts != AV_NOPTS_VALUE) {
            frame->pts += s.seamOffset - s.startPts;
            // A step back of more than a second is a restart; smaller ones pass as before.
            if (s.lastPts != AV_NOPTS_VALUE && (s.lastPts - frame->pts) * av_q2d(s.in->time_base) > 1.0) {
                const int64_t step = s.lastStep > 0 ? s.lastStep : 1;
                s.seamOffset += s.lastPts + step - frame->pts;
                frame->pts = s.lastPts + step;
            }
            if (s.lastPts != AV_NOPTS_VALUE && frame->pts > s.lastPts)
                s.lastStep = frame->pts - s.lastPts;
            s.lastPts = frame->pts;
        }
        err = av_buffersrc_add_frame_flags(s.source, frame, AV_BUFFERSRC_FLAG_KEEP_REF);
        av_frame_unref(frame);
        if (err < 0)
            return failAv(ErrorCodec, QStringLiteral("Filtering failed"), err);
        if (!pullFiltered(s))
            return false;
    }
    return true;
}

bool ConversionRun::pullFiltered(Stream &s)
{
    while (!stopping()) {
        av::FramePtr frame = av::makeFrame();
        if (!frame)
            return failAv(ErrorCodec, QStringLiteral("Filtering failed"), AVERROR(ENOMEM));
        const int err = av_buffersink_get_frame(s.sink, frame.get());
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
            return true;
        if (err < 0)
            return failAv(ErrorCodec, QStringLiteral("Filtering failed"), err);
        if (!hand(Work{s.index, std::move(frame), nullptr}))
            return false;
    }
    return true;
}

// Gives a frame or packet to the encoding side: through the queue to the encoding thread,
// or at once in a run that works on one thread. False once the run is stopping.
bool ConversionRun::hand(Work &&work)
{
    if (!oneThread(m_set.run))
        return m_queue.push(std::move(work), m_stop);
    if (m_stop)
        return false;
    if (m_sizeReached && !work.flush)
        return true;
    return encodeWork(work);
}

void ConversionRun::encodeLoop()
{
    Work work;
    while (m_queue.pop(work)) {
        // After a failure or past the size limit the reader is drained, never left waiting;
        // past the limit only the end of each stream still reaches its encoder.
        if (m_stop || (m_sizeReached && !work.flush))
            continue;
        if (!encodeWork(work))
            break;
        work = Work();
    }
    while (m_queue.pop(work)) { // after a failure: let the reader finish
    }
}

bool ConversionRun::encodeWork(Work &work)
{
    Stream &s = *m_streams[work.stream];
    if (work.packet) {
        AVPacket *p = work.packet.get();
        if (p->pts != AV_NOPTS_VALUE)
            p->pts -= s.startPts;
        if (p->dts != AV_NOPTS_VALUE)
            p->dts -= s.startPts;
        av_packet_rescale_ts(p, s.in->time_base, s.out->time_base);
        const double seconds = p->pts != AV_NOPTS_VALUE ? p->pts * av_q2d(s.out->time_base) : -1;
        if (s.primary)
            m_fedSeconds = std::max(m_fedSeconds, seconds);
        if (!writePacket(s, p))
            return false;
        if (seconds >= 0 && s.main)
            reportProgress(seconds, false);
    } else if (!s.byPackets() && !encodeFrame(s, work.frame.get())) {
        return false;
    }
    return true;
}

bool ConversionRun::encodeFrame(Stream &s, AVFrame *frame)
{
    AVCodecContext *enc = s.encoder.get();
    if (frame) {
        frame->pict_type = AV_PICTURE_TYPE_NONE;
        if (frame->pts != AV_NOPTS_VALUE)
            frame->pts = av_rescale_q(frame->pts, av_buffersink_get_time_base(s.sink), enc->time_base);
        if (s.video)
            ++m_videoFrames;
        ++s.framesIn;
        if (frame->pts != AV_NOPTS_VALUE && s.primary)
            m_fedSeconds = std::max(m_fedSeconds, frame->pts * av_q2d(enc->time_base));
        if (frame->pts != AV_NOPTS_VALUE && s.main)
            reportProgress(frame->pts * av_q2d(enc->time_base), false);
    }
    int err = avcodec_send_frame(enc, frame);
    if (err < 0)
        return failAv(ErrorCodec, QStringLiteral("Encoding with %1 failed").arg(QLatin1String(enc->codec->name)), err);
    while (true) {
        err = avcodec_receive_packet(enc, s.encoded.get());
        if (m_pass == 1 && s.video && err != AVERROR(EAGAIN) && (err >= 0 || err == AVERROR_EOF))
            keepPassStats(enc, err == AVERROR_EOF);
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
            return true;
        if (err < 0)
            return failAv(ErrorCodec, QStringLiteral("Encoding with %1 failed").arg(QLatin1String(enc->codec->name)), err);
        if (m_pass == 1) {
            if (!s.video)
                m_passAudioBytes += s.encoded->size;
            av_packet_unref(s.encoded.get());
            continue;
        }
        av_packet_rescale_ts(s.encoded.get(), enc->time_base, s.out->time_base);
        if (!writePacket(s, s.encoded.get()))
            return false;
    }
}

bool ConversionRun::writePacket(Stream &s, AVPacket *packet)
{
    packet->stream_index = s.out->index;
    ++s.packetsOut;
    s.recentPacketBytes = s.recentPacketBytes ? (7 * s.recentPacketBytes + packet->size) / 8 : packet->size;
    const int err = av_interleaved_write_frame(m_out.get(), packet);
    av_packet_unref(packet);
    if (err < 0)
        return failAv(ErrorOutput, QStringLiteral("Writing the output failed"), err);
    if (m_sizeLimit > 0 && !m_sizeReached && m_out->pb && avio_tell(m_out->pb) + heldBytes() >= m_sizeLimit) {
        m_sizeAtLimit = avio_tell(m_out->pb);
        m_sizeReached = true; // stop reading; the file is still finished and playable
        m_queue.wake();
    }
    return true;
}

// What the encoders hold and will still write when flushed: each held frame at the size of
// the recent packets, or at the target rate when that is more (rate control spends what it
// saved at the start). Counting it lets a run stop early enough that the flushed file
// stays near the limit.
int64_t ConversionRun::heldBytes() const
{
    int64_t held = 0;
    for (const auto &s : m_streams) {
        if (s->byPackets())
            continue;
        const AVCodecContext *enc = s->encoder.get();
        const double frameSeconds = s->video ? av_q2d(av_inv_q(enc->framerate))
                                             : (enc->frame_size > 0 ? double(enc->frame_size) / enc->sample_rate : 0);
        const int64_t frameBytes = std::max(s->recentPacketBytes, int64_t(double(enc->bit_rate) * frameSeconds / 8));
        held += std::max<int64_t>(0, s->framesIn - s->packetsOut) * frameBytes;
    }
    return held;
}

void ConversionRun::reportProgress(double outputSeconds, bool final)
{
    m_lastSeconds = std::max(m_lastSeconds, outputSeconds);
    const int64_t now = av_gettime_relative();
    if (!final && now - m_lastProgress < ProgressInterval)
        return;
    m_lastProgress = now;
    // Two passes share the bar: each covers half the range's worth.
    const double passes = m_pass ? 2 : 1;
    const double done = ((m_pass == 2 ? m_totalSeconds : 0) + std::max(0.0, outputSeconds)) / passes;
    int percent = m_totalSeconds > 0 ? int(std::lround(100.0 * done / m_totalSeconds)) : 0;
    percent = final ? 100 : std::clamp(percent, 1, 99);
    const double elapsed = double(now - m_progressStart) / 1e6;
    const double fps = elapsed > 0 ? std::round(10.0 * double(m_videoFrames) / elapsed) / 10.0 : 0;
    if (m_progress)
        m_progress(percent, int(m_startSeconds + done), fps);
}

ExpectedOutput ConversionRun::expectedOutput() const
{
    ExpectedOutput e;
    e.muxer = m_plan.muxer->name;
    e.seconds = m_fedSeconds;
    for (const auto &s : m_streams) {
        if (!s->primary)
            continue;
        ExpectedStream stream;
        if (s->copy) {
            stream.codec = s->in->codecpar->codec_id;
            stream.sampleRate = s->in->codecpar->sample_rate;
            stream.channels = s->in->codecpar->ch_layout.nb_channels;
        } else {
            const AVCodecContext *enc = s->encoder.get();
            stream.codec = enc->codec_id;
            stream.sampleRate = enc->sample_rate;
            stream.channels = enc->ch_layout.nb_channels;
        }
        if (s->video)
            e.video = ExpectedStream{stream.codec};
        else
            e.audio = stream;
    }
    return e;
}

// What the kept streams of the source declare they hold, from the run's start.
double ConversionRun::declaredSeconds() const
{
    double longest = 0;
    for (const auto &s : m_streams)
        if (s->primary && s->in->duration > 0 && s->in->duration != AV_NOPTS_VALUE)
            longest = std::max(longest, s->in->duration * av_q2d(s->in->time_base));
    if (longest <= 0)
        return m_totalSeconds;
    longest = std::max(0.0, longest - m_startSeconds);
    return m_lengthSeconds > 0 ? std::min<double>(longest, m_lengthSeconds) : longest;
}

bool ConversionRun::finishFile()
{
    QString error = checkOutput(m_file->path(), m_checkExpected, m_interrupt);
    if (!error.isEmpty())
        return fail(ErrorVerify, error);
    const QString miss = targetMiss(QFileInfo(m_file->path()).size());
    if (const int e = m_file->commit(error))
        return fail(writeErrorName(e).isEmpty() ? ErrorOutput : ErrorWrite, error);
    m_written = m_file->destination();
    // What a damaged source could not give is converted as far as it goes, and told.
    const double declared = m_checkDeclared;
    if (!m_sizeReached && declared - m_fedSeconds > lengthTolerance(declared))
        m_warningText = QStringLiteral("source ended at %1 of %2")
                            .arg(SecondsToTimeText(int(m_startSeconds + m_fedSeconds)),
                                 SecondsToTimeText(int(std::lround(m_startSeconds + declared))));
    if (!miss.isEmpty())
        m_warningText += (m_warningText.isEmpty() ? QString() : QStringLiteral("; ")) + miss;
    for (const QString &loss : m_plan.leftOut)
        m_warningText += (m_warningText.isEmpty() ? QString() : QStringLiteral("; ")) + loss;
    return true;
}

// A file that misses its target size says so rather than passing as a fit.
QString ConversionRun::targetMiss(int64_t size) const
{
    if (m_plan.targetBytes <= 0 || m_sizeReached)
        return QString();
    const double off = double(size) / double(m_plan.targetBytes) - 1;
    if (std::abs(off) <= TargetTolerance)
        return QString();
    return QStringLiteral("the file is %1 MB, %2 % %3 the target size of %4 MB")
        .arg(double(size) / 1048576, 0, 'f', 2).arg(std::abs(off) * 100, 0, 'f', 1)
        .arg(off > 0 ? QStringLiteral("above") : QStringLiteral("below")).arg(m_set.numbers.TargetSizeMB, 0, 'g', 6);
}

/*
 * Converts one source file into the chosen format: the source is opened, a video and an audio
 * stream are planned (copied as packets or decoded, filtered and encoded), and the result is
 * written to a hidden temporary file beside the destination. run() calls openSource, planStreams,
 * openOutput and transcode in that order, each stopping the chain on failure. transcode reads and
 * decodes on the calling thread and hands frames or copied packets through WorkQueue to encodeLoop
 * on a second thread, which encodes and muxes. A verified file is renamed onto the destination;
 * anything else is removed. Errors, cancellation and the size limit all travel through shared
 * atomic flags that both threads check.
 */
#include "platform/engine/ConvertJob.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <string>
#include <thread>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/avstring.h>
#include <libavutil/cpu.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libavutil/time.h>
}

using namespace EnginePresets;

namespace {

// At most four frames or packets wait between the reading and the encoding thread, which bounds
// the memory held by decoded pictures; push() blocks while four are queued.
constexpr size_t QueueDepth = 4;
// 200000 microseconds, so progress callbacks come at most five times a second unless a final
// report forces one.
constexpr int64_t ProgressInterval = 200000; // microseconds between progress events
// Packets are still read and decoded until their timestamp is more than three seconds past the
// range end, because decode order differs from display order and frames inside the range may
// arrive after later packets.
constexpr double ReadPastRangeEnd = 3.0;     // seconds read beyond the range for reordering
// Sources wider or taller than this are refused in planStreams before any decoder is opened.
constexpr int MaxSourceSide = 16384;

// The only picture sizes a row with standardSizesOnly may use; setupVideo picks the entry with the
// smallest summed width and height difference.
const int h263Sizes[][2] = {{128, 96}, {176, 144}, {352, 288}, {704, 576}, {1408, 1152}};

// Fixed six-decimal text for filter options, e.g. 1.5 becomes "1.500000".
std::string num(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", v);
    return text;
}
std::string num(int64_t v) { return std::to_string(v); }
// Written as num/den, e.g. {30000, 1001} gives "30000/1001", the form the filters take for rates
// and aspects.
std::string rational(AVRational r) { return std::to_string(r.num) + "/" + std::to_string(r.den); }

// Graphs are built through the API: each filter gets its options as a dictionary of
// values this engine computed, never as a pasted text.
using FilterOptions = std::vector<std::pair<const char *, std::string>>;

// Creates the filter, initialises it from the options and links output pad 0 of last to input pad
// 0 of the new filter; with last null the filter starts the chain unlinked. last moves to the new
// filter even when init or link fails, so callers chain calls on err >= 0 and check once at the
// end.
int addFilter(AVFilterGraph *graph, AVFilterContext *&last, const char *name, FilterOptions options)
{
    const AVFilter *filter = avfilter_get_by_name(name);
    if (!filter)
        return AVERROR_FILTER_NOT_FOUND;
    AVFilterContext *ctx = avfilter_graph_alloc_filter(graph, filter, nullptr);
    if (!ctx)
        return AVERROR(ENOMEM);
    AVDictionary *dict = nullptr;
    for (const auto &[key, value] : options)
        av_dict_set(&dict, key, value.c_str(), 0);
    int err = avfilter_init_dict(ctx, &dict);
    av_dict_free(&dict);
    if (err >= 0 && last)
        err = avfilter_link(last, 0, ctx, 0);
    last = ctx;
    return err;
}

// On a tie the first of the closest values wins: allowed {44100, 48000} and wanted 46050 are both
// 1950 away, so 44100 is returned. An empty list gives wanted back unchanged.
int nearestInt(std::span<const int> allowed, int wanted)
{
    if (allowed.empty())
        return wanted;
    return *std::min_element(allowed.begin(), allowed.end(),
                             [wanted](int a, int b) { return std::abs(a - wanted) < std::abs(b - wanted); });
}

// Copies a zero-terminated list such as a codec's supported sample rates; a null pointer gives an
// empty vector.
std::vector<int> listOf(const int *list)
{
    std::vector<int> out;
    for (; list && *list; ++list)
        out.push_back(*list);
    return out;
}

// The process's umask as Qt permission bits, read without changing it.
int umaskPermissions()
{
    // Read from the process status file because the umask() call would have to change the mask to
    // read it; when the file is missing or has no Umask line, 022 is assumed.
    QFile status(QStringLiteral("/proc/self/status"));
    int mask = 022;
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("Umask:"))
                mask = line.mid(6).trimmed().toInt(nullptr, 8);
    // rwx for user, group, other -> Qt's owner, group, other nibbles (owner also as user)
    const int user = (mask >> 6) & 7, group = (mask >> 3) & 7, other = mask & 7;
    // Each three-bit permission group becomes one hex nibble; the owner's bits are placed twice
    // because Qt keeps owner and user permissions apart. With mask 022 the result is 0x0022, and
    // openOutput's 0x6666 & ~0x0022 leaves 0x6644: read-write for owner and user, read for group
    // and others.
    const auto nibble = [](int bits) { return ((bits & 4) ? 4 : 0) | ((bits & 2) ? 2 : 0) | ((bits & 1) ? 1 : 0); };
    return (nibble(user) << 12) | (nibble(user) << 8) | (nibble(group) << 4) | nibble(other);
}

// Rounds to the nearest multiple of align, never below align: 721 with align 16 gives (721 + 8) /
// 16 * 16 = 720, and 3 gives 0, raised to 16.
int roundTo(int value, int align) { return std::max(align, (value + align / 2) / align * align); }

// Muxers without a tag table cannot tell: encoding is tried (the muxer refuses at its
// header), but a stream is only copied into what the muxer was made for.
bool acceptsCodec(const AVOutputFormat *format, AVCodecID id, AVMediaType type, bool forCopy = false)
{
    // avformat_query_codec answers 1 for yes, 0 for no and a negative value when the muxer has no
    // table to look in; only that last case falls through to the rule below.
    const int answer = avformat_query_codec(format, id, FF_COMPLIANCE_NORMAL);
    if (answer >= 0)
        return answer == 1;
    return !forCopy || id == (type == AVMEDIA_TYPE_VIDEO ? format->video_codec : format->audio_codec);
}

// The first encoder name of the row that this libavcodec build knows; null when the build has none
// of them.
const AVCodec *findEncoder(const VideoCodecRow &row)
{
    for (const char *name : row.encoders)
        if (name)
            if (const AVCodec *codec = avcodec_find_encoder_by_name(name))
                return codec;
    return nullptr;
}

// The video row whose encoder is this one, for its size rules; generic rules otherwise.
const VideoCodecRow &videoRowOf(const AVCodec *codec)
{
    // Used when a codec chosen to match the source appears in no row; its plan is Encode and its
    // other fields keep their defaults.
    static constexpr VideoCodecRow generic = {"", StreamPlan::Encode};
    for (const VideoCodecRow &row : videoCodecs())
        for (const char *name : row.encoders)
            if (name && std::strcmp(name, codec->name) == 0)
                return row;
    return generic;
}

const AudioCodecRow &audioRowOf(const AVCodec *codec)
{
    // Fallback for audio codecs that appear in no row, so setupAudio always has bitrate limits to
    // work with.
    static constexpr AudioCodecRow generic = {"", StreamPlan::Encode, nullptr, 128, 8, 640};
    for (const AudioCodecRow &row : audioCodecs())
        if (row.encoder && std::strcmp(row.encoder, codec->name) == 0)
            return row;
    return generic;
}

} // namespace

// Per-stream state shared by both threads: the reader owns the decoder, graph and decoded frame,
// while the encoder thread owns the encoder and encoded packet. in and out are owned by their
// format contexts.
struct ConvertJob::Stream {
    int index = 0; // in m_streams
    int input = -1;
    AVStream *in = nullptr;
    AVStream *out = nullptr;
    bool video = false;
    bool copy = false;
    av::CodecPtr decoder, encoder;
    av::GraphPtr graph;
    AVFilterContext *source = nullptr, *sink = nullptr;
    // The input's start time rescaled to this stream, subtracted from every frame and copied
    // packet so the output starts near zero.
    int64_t startPts = 0; // input start in the stream's time base
    // The range end in this stream's time base, measured like startPts from the input's start;
    // stays AV_NOPTS_VALUE when no length is set.
    int64_t endPts = AV_NOPTS_VALUE;
    bool sourceEnded = false;
    // lastStep is the gap between the two latest increasing frame timestamps; transcode uses it to
    // end the video filters where the last picture ends.
    int64_t lastPts = AV_NOPTS_VALUE, lastStep = 0; // of the decoded frames, in the stream's time base
    av::FramePtr decoded = av::makeFrame(), filtered = av::makeFrame();
    av::PacketPtr encoded = av::makePacket();
};

// Builds one log line of every chosen preset and number, sections joined by "; "; each preset
// appears as its index followed by the row's quoted entry.
QString JobSettings::describe() const
{
    const auto entry = [this](EngineChoice which, auto rows) {
        return QStringLiteral("%1 \"%2\"").arg(choice(which)).arg(QLatin1String(at(rows, choice(which)).entry));
    };
    QStringList lines;
    lines << QStringLiteral("source \"%1\" -> destination \"%2\"").arg(run.SourceFile, run.DestinationFile)
          << QStringLiteral("format %1").arg(entry(EngineChoice::OutputFormat, formats()))
          << QStringLiteral("video codec %1, resolution %2, rate %3, aspect %4, fps %5")
                 .arg(entry(EngineChoice::VideoCodec, videoCodecs()), entry(EngineChoice::VideoResolution, resolutions()),
                      entry(EngineChoice::VideoRatePreset, videoRates()), entry(EngineChoice::VideoAspect, aspects()),
                      entry(EngineChoice::VideoFPSPreset, frameRates()))
          << QStringLiteral("audio codec %1, rate %2, sample %3")
                 .arg(entry(EngineChoice::AudioCodec, audioCodecs()), entry(EngineChoice::AudioRatePreset, audioRates()),
                      entry(EngineChoice::AudioSamplePreset, samples()))
          << QStringLiteral("video bitrate %1 min %2 max %3 buffer %4 qmin %5 qmax %6 fps %7")
                 .arg(numbers.VideoBitrate).arg(numbers.VideoMinRate).arg(numbers.VideoMaxRate)
                 .arg(numbers.VideoBufferSize).arg(numbers.VideoQMin).arg(numbers.VideoQMax).arg(numbers.VideoFrameRate)
          << QStringLiteral("audio bitrate %1 sample rate %2 channels %3")
                 .arg(numbers.AudioBitrate).arg(numbers.AudioSampleRate).arg(numbers.AudioChannels)
          << QStringLiteral("range start %1 length %2 size limit %3 MB, overwrite %4")
                 .arg(run.RangeStart).arg(run.RangeLength).arg(run.RangeSizeMB).arg(run.OverwriteOutput)
          << QStringLiteral("title \"%1\" author \"%2\" comment \"%3\"").arg(run.MetaTitle, run.MetaAuthor, run.MetaComment);
    return lines.join(QStringLiteral("; "));
}

// ---- the queue between the decoding and the encoding thread ----

bool ConvertJob::WorkQueue::push(Work &&work, const std::atomic<bool> &stop)
{
    // Blocks while the queue is full; stop is checked in the wait so a cancel or failure, followed
    // by wake(), frees a reader stuck here. Returns false without queuing once the queue is closed
    // or stop is set.
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_items.size() < QueueDepth || m_closed || stop.load(); });
    if (m_closed || stop.load())
        return false;
    m_items.push_back(std::move(work));
    m_changed.notify_all();
    return true;
}

bool ConvertJob::WorkQueue::pop(Work &work)
{
    std::unique_lock lock(m_mutex);
    // Does not look at stop: items left after close() are still handed out, and false comes only
    // when the queue is both empty and closed, which is how encodeLoop learns the reader is done.
    m_changed.wait(lock, [&] { return !m_items.empty() || m_closed; });
    if (m_items.empty())
        return false;
    work = std::move(m_items.front());
    m_items.pop_front();
    // Wakes a reader waiting in push() for the slot this pop just freed.
    m_changed.notify_all();
    return true;
}

// After close, push() refuses new items and pop() returns false once the queue is empty.
void ConvertJob::WorkQueue::close()
{
    std::lock_guard lock(m_mutex);
    m_closed = true;
    m_changed.notify_all();
}

// Changes nothing; it only makes waiting threads re-check their conditions after stop has been set
// elsewhere.
void ConvertJob::WorkQueue::wake()
{
    std::lock_guard lock(m_mutex);
    m_changed.notify_all();
}

// ---- the job ----

ConvertJob::ConvertJob(JobSettings settings, ProgressFn progress)
    : m_set(std::move(settings)), m_progress(std::move(progress))
{
    // Blocking reads and writes in libavformat check this flag through the interrupt callback, so
    // a cancel or a failure also breaks off I/O that is waiting.
    m_interrupt.cancel = &m_stop;
    m_format = &at(formats(), m_set.choice(EngineChoice::OutputFormat));
}

ConvertJob::~ConvertJob() = default;

void ConvertJob::cancel()
{
    // m_userCancel is set before m_stop, so failures caused by the interrupted I/O find it set and
    // fail() records no error for them.
    m_userCancel = true;
    m_stop = true;
    m_queue.wake();
}

// Only the first error is kept, and none once the user has cancelled; every call still stops both
// threads. Returns false so callers can write return fail(...).
bool ConvertJob::fail(int code, const QString &text)
{
    std::lock_guard lock(m_errorMutex);
    if (!m_errorCode && !m_userCancel) {
        m_errorCode = code;
        m_errorText = text;
    }
    m_stop = true;
    m_queue.wake();
    return false;
}

bool ConvertJob::failAv(int code, const QString &what, int averror)
{
    // An interrupted call after a cancel reports AVERROR_EXIT; it stops the run without turning
    // into error text.
    if (averror == AVERROR_EXIT && m_userCancel)
        return fail(code, QString());
    return fail(code, QStringLiteral("%1: %2").arg(what, MediaProbe::errorText(averror)));
}

void ConvertJob::run()
{
    m_progressStart = av_gettime_relative();
    // Each step runs only if the one before succeeded; a failing step has already recorded its
    // error through fail().
    const bool done = openSource() && planStreams() && openOutput() && transcode();
    // The planned streams are noted before m_streams is cleared, so verifyOutput knows which kinds
    // the file must contain; a copied stream counts like an encoded one.
    for (const auto &s : m_streams)
        (s->video ? m_wroteVideo : m_wroteAudio) = true;
    m_streams.clear();
    // The output must be closed before the file is reopened for checking and renamed.
    m_out.reset(); // closes the file
    m_in.reset();
    // A cancelled run is never renamed, even if transcode returned true.
    if (done && !m_userCancel && verifyOutput()) {
        const QByteArray from = QFile::encodeName(m_temp), to = QFile::encodeName(m_set.run.DestinationFile);
        // rename() replaces an existing destination in one step.
        if (std::rename(from.constData(), to.constData()) == 0)
            m_written = m_set.run.DestinationFile;
        else
            fail(ErrorOutput, QStringLiteral("Cannot rename the finished file to %1: %2")
                                  .arg(m_set.run.DestinationFile, QString::fromLocal8Bit(std::strerror(errno))));
    }
    // Any run that did not produce the destination, whether failed, cancelled or unverified,
    // leaves no temporary file behind.
    if (m_written.isEmpty() && !m_temp.isEmpty())
        QFile::remove(m_temp);
    // Only a finished file gets the 100 percent report.
    if (!m_written.isEmpty())
        reportProgress(m_lastSeconds, true);
}

QString ConvertJob::formatName() const
{
    return ConvertToExtension(m_set.choice(EngineChoice::OutputFormat)).toUpper();
}

bool ConvertJob::openSource()
{
    // Checks the destination before opening the source, so a refused overwrite costs no source
    // I/O.
    const EngineRunData &run = m_set.run;
    if (run.DestinationFile.isEmpty())
        return fail(ErrorOutput, QStringLiteral("No destination file is set."));
    if (QFileInfo::exists(run.DestinationFile) && !run.OverwriteOutput)
        return fail(ErrorDestination, QStringLiteral("The file %1 already exists.").arg(run.DestinationFile));
    // A 15-second limit covers only the opening of the source; expireIn(0) is called again before
    // any reading starts.
    m_interrupt.expireIn(15.0);
    const int err = MediaProbe::openInput(run.SourceFile, m_in, m_interrupt);
    m_interrupt.expireIn(0);
    if (err < 0)
        return failAv(ErrorSource, QStringLiteral("Cannot open the source %1").arg(run.SourceFile), err);
    // The source's first timestamp in AV_TIME_BASE units; ranges and stream start points are
    // measured from here, and 0 is used when the container gives none.
    m_inputStart = m_in->start_time == AV_NOPTS_VALUE ? 0 : m_in->start_time;
    const double duration = m_in->duration > 0 ? double(m_in->duration) / AV_TIME_BASE : 0;
    m_startSeconds = std::max(0, run.RangeStart);
    m_lengthSeconds = std::max(0, run.RangeLength);
    if (duration > 0 && m_startSeconds >= duration)
        return fail(ErrorSettings, QStringLiteral("The range starts at %1 s, after the end of the source (%2 s).")
                                       .arg(m_startSeconds).arg(duration, 0, 'f', 1));
    // How many output seconds progress measures against. With a 120 s source, start 30 and length
    // 60: 90, then cut to 60. With length 100 it stays 90. With an unknown duration it is 0, and a
    // set length of 60 becomes the total.
    m_totalSeconds = std::max(0.0, duration - m_startSeconds);
    if (m_lengthSeconds > 0 && (m_totalSeconds <= 0 || m_lengthSeconds < m_totalSeconds))
        m_totalSeconds = m_lengthSeconds;
    // Megabytes as 1024 * 1024 bytes: 10 gives 10485760. Zero or less means no size limit.
    m_sizeLimit = int64_t(std::max(0, run.RangeSizeMB)) * 1024 * 1024;
    return true;
}

bool ConvertJob::planStreams()
{
    // The container's muxer by its short name; a build without it fails before any stream is
    // planned.
    const AVOutputFormat *muxer = av_guess_format(m_format->muxer, nullptr, nullptr);
    if (!muxer)
        return fail(ErrorSettings, QStringLiteral("This FFmpeg build cannot write %1 files.").arg(formatName()));
    // -1 for every input stream; only the chosen video and audio streams get an index, so
    // transcode drops packets of all others.
    m_streamOfInput.assign(m_in->nb_streams, -1);

    // Video
    const int videoIn = MediaProbe::bestVideoStream(m_in.get());
    const VideoCodecRow &videoChoice = at(videoCodecs(), m_set.choice(EngineChoice::VideoCodec));
    // Video is planned only when the source has a video stream, the container carries video and
    // the choice is not Empty; planning it first makes it m_streams[0] whenever it exists.
    if (videoIn >= 0 && m_format->videoCodec != 0 && videoChoice.plan != StreamPlan::Empty) {
        const AVCodecParameters *par = m_in->streams[videoIn]->codecpar;
        if (par->width > MaxSourceSide || par->height > MaxSourceSide || av_image_check_size(unsigned(par->width), unsigned(par->height), 0, nullptr) < 0)
            return fail(ErrorSettings, QStringLiteral("The source picture size %1x%2 is too large to convert.")
                                           .arg(par->width).arg(par->height));
        auto s = std::make_unique<Stream>();
        s->input = videoIn;
        s->in = m_in->streams[videoIn];
        s->video = true;
        // For Same and the format's default plans, the format's default codec is the fallback if
        // the source cannot be kept or re-encoded in its own codec.
        const VideoCodecRow *row = videoChoice.plan == StreamPlan::Encode ? &videoChoice : defaultVideoCodec(*m_format);
        const AVCodec *codec = findEncoder(*row);
        if (videoChoice.plan == StreamPlan::Same) {
            const int ratePreset = m_set.choice(EngineChoice::VideoRatePreset);
            const int resolution = m_set.choice(EngineChoice::VideoResolution);
            // Packets can be copied only when nothing would change the picture: no start offset,
            // the source or default resolution, aspect choice 1, no frame rate set, and either no
            // bitrate or the Same rate preset.
            const bool unchanged = m_startSeconds == 0 && (resolution == VideoAsDefault || resolution == ResolutionSame) &&
                                   m_set.choice(EngineChoice::VideoAspect) == 1 && m_set.numbers.VideoFrameRate <= 0 &&
                                   (m_set.numbers.VideoBitrate <= 0 || ratePreset == RateSame);
            // H.264 and HEVC from MP4-like sources carry length-prefixed units that only
            // the same container family takes as they are.
            const bool lengthPrefixed = (par->codec_id == AV_CODEC_ID_H264 || par->codec_id == AV_CODEC_ID_HEVC) &&
                                        par->extradata_size > 0 && par->extradata[0] == 1;
            // A substring test on the muxer name, so "mp4", "mov", "3gp" and "3g2" all count as
            // the same container family.
            const bool movFamily = std::strstr("mov mp4 3gp 3g2", m_format->muxer) != nullptr;
            // Copying also needs a muxer that explicitly lists the codec or was made for it;
            // otherwise the same codec is encoded again if the build has an encoder the muxer
            // accepts, else the fallback codec is used.
            if (unchanged && (!lengthPrefixed || movFamily) && acceptsCodec(muxer, par->codec_id, AVMEDIA_TYPE_VIDEO, true)) {
                s->copy = true;
            } else if (const AVCodec *same = avcodec_find_encoder(par->codec_id);
                       same && acceptsCodec(muxer, par->codec_id, AVMEDIA_TYPE_VIDEO)) {
                codec = same;
                row = &videoRowOf(same);
            }
        }
        if (!s->copy) {
            if (!codec)
                return fail(ErrorSettings, QStringLiteral("No encoder for \"%1\" in this FFmpeg build.").arg(QLatin1String(row->entry)));
            if (!acceptsCodec(muxer, codec->id, AVMEDIA_TYPE_VIDEO))
                return fail(ErrorSettings, QStringLiteral("%1 files cannot hold %2 video. Choose another video codec.")
                                               .arg(formatName(), QLatin1String(codec->name)));
            // setupVideo opens the decoder, builds the filter graph and fills the encoder context;
            // the encoder itself is opened later in openOutput, once the muxer's header flags are
            // known.
            if (!setupVideo(*s, row, codec))
                return false;
        }
        // The index is set only after setup succeeds; pullFiltered and encodeLoop find the stream
        // by it.
        s->index = int(m_streams.size());
        m_streamOfInput[videoIn] = s->index;
        m_streams.push_back(std::move(s));
    }

    // Audio
    const int audioIn = MediaProbe::bestAudioStream(m_in.get());
    const AudioCodecRow &audioChoice = at(audioCodecs(), m_set.choice(EngineChoice::AudioCodec));
    if (audioIn >= 0 && audioChoice.plan != StreamPlan::Empty) {
        const AVCodecParameters *par = m_in->streams[audioIn]->codecpar;
        auto s = std::make_unique<Stream>();
        s->input = audioIn;
        s->in = m_in->streams[audioIn];
        // Codecs other than Encode fall back to the audio row the format names as its default.
        const AudioCodecRow *row = audioChoice.plan == StreamPlan::Encode ? &audioChoice : &at(audioCodecs(), m_format->audioCodec);
        const AVCodec *codec = avcodec_find_encoder_by_name(row->encoder);
        if (audioChoice.plan == StreamPlan::Same) {
            // Audio is copied only with no start offset and no bitrate, sample rate or channel
            // count set.
            const bool unchanged = m_startSeconds == 0 && m_set.numbers.AudioBitrate <= 0 &&
                                   m_set.numbers.AudioSampleRate <= 0 && m_set.numbers.AudioChannels == 0;
            // With a format that lists rates, the source rate must be one of them: a 32000 Hz
            // source in a format listing 44100 and 48000 has 44100 as its nearest, so it is
            // re-encoded instead.
            const bool rateFits = m_format->audioRates.empty() ||
                                  nearestInt(m_format->audioRates, par->sample_rate) == par->sample_rate;
            if (unchanged && rateFits && acceptsCodec(muxer, par->codec_id, AVMEDIA_TYPE_AUDIO, true)) {
                s->copy = true;
            } else if (const AVCodec *same = avcodec_find_encoder(par->codec_id);
                       same && acceptsCodec(muxer, par->codec_id, AVMEDIA_TYPE_AUDIO)) {
                codec = same;
                row = &audioRowOf(same);
            }
        }
        if (!s->copy) {
            if (!codec)
                return fail(ErrorSettings, QStringLiteral("No encoder for \"%1\" in this FFmpeg build.").arg(QLatin1String(row->entry)));
            if (!acceptsCodec(muxer, codec->id, AVMEDIA_TYPE_AUDIO))
                return fail(ErrorSettings, QStringLiteral("%1 files cannot hold %2 audio. Choose another audio codec.")
                                               .arg(formatName(), QLatin1String(codec->name)));
            if (!setupAudio(*s, row, codec))
                return false;
        }
        s->index = int(m_streams.size());
        m_streamOfInput[audioIn] = s->index;
        m_streams.push_back(std::move(s));
    }

    // Video is always planned first, so a format without video or an Empty video choice means the
    // missing stream is audio.
    if (m_streams.empty())
        return fail(ErrorSettings, m_format->videoCodec == 0 || videoChoice.plan == StreamPlan::Empty
                                       ? QStringLiteral("The source has no audio stream to convert.")
                                       : QStringLiteral("The source has no stream the chosen settings keep."));
    return true;
}

static bool openDecoder(AVStream *in, av::CodecPtr &decoder, int &err)
{
    // Reports through err and the return value, so each caller can say whether video or audio
    // failed to decode.
    const AVCodec *codec = avcodec_find_decoder(in->codecpar->codec_id);
    if (!codec) {
        err = AVERROR_DECODER_NOT_FOUND;
        return false;
    }
    decoder.reset(avcodec_alloc_context3(codec));
    if (!decoder) {
        err = AVERROR(ENOMEM);
        return false;
    }
    err = avcodec_parameters_to_context(decoder.get(), in->codecpar);
    if (err < 0)
        return false;
    // Decoded frames carry timestamps in the stream's time base, the base the filter graph's
    // source is set up with.
    decoder->pkt_timebase = in->time_base;
    // The decoder already runs beside the encoder on a thread of its own, so one frame
    // thread per core keeps the cores busy; the automatic count adds one more, and with it
    // one more picture held in memory.
    decoder->thread_count = av_cpu_count();
    // No options dictionary: the decoder runs with the source parameters alone.
    err = avcodec_open2(decoder.get(), codec, nullptr);
    return err >= 0;
}

// Both bounds are in seconds from the input's start, since decodePacket subtracts startPts first.
// Start 30 and length 60 give start "30.000000" and end "90.000000"; a range without length gets
// no end.
std::vector<std::pair<const char *, std::string>> ConvertJob::trimOptions() const
{
    std::vector<std::pair<const char *, std::string>> options;
    if (m_startSeconds > 0)
        options.emplace_back("start", num(m_startSeconds));
    if (m_lengthSeconds > 0)
        options.emplace_back("end", num(m_startSeconds + m_lengthSeconds));
    return options;
}

// Picks the output size, frame rate and pixel format, builds the video filter graph and fills an
// unopened encoder context; errors go through fail, so false means the run is stopping.
bool ConvertJob::setupVideo(Stream &s, const VideoCodecRow *row, const AVCodec *codec)
{
    int err = 0;
    if (!openDecoder(s.in, s.decoder, err))
        return failAv(ErrorCodec, QStringLiteral("Cannot decode the source video"), err);
    const AVCodecContext *dec = s.decoder.get();
    if (dec->pix_fmt == AV_PIX_FMT_NONE)
        return fail(ErrorSource, QStringLiteral("The source video has no known pixel format."));

    // Frame size: the chosen preset, the format's own size, or the source's; then the codec's rules.
    const ResolutionRow &res = at(resolutions(), m_set.choice(EngineChoice::VideoResolution));
    int width = dec->width, height = dec->height, pictureWidth = 0, pictureHeight = 0;
    // A preset with pictureWidth smaller than its frame keeps a picture that is padded into the
    // frame as a letterbox.
    if (res.width) {
        width = res.width;
        height = res.height;
        pictureWidth = res.pictureWidth;
        pictureHeight = res.pictureHeight;
    } else if (m_set.choice(EngineChoice::VideoResolution) == VideoAsDefault && m_format->defaultWidth) {
        width = m_format->defaultWidth;
        height = m_format->defaultHeight;
    }
    const int wantedWidth = width, wantedHeight = height;
    // The nearest of the standard sizes by summed difference: 640x480 is 160 away from 704x576 and
    // at least 480 from any other entry, so it becomes 704x576.
    if (row->standardSizesOnly) {
        const auto *best = std::min_element(std::begin(h263Sizes), std::end(h263Sizes), [&](auto &a, auto &b) {
            return std::abs(a[0] - width) + std::abs(a[1] - height) < std::abs(b[0] - width) + std::abs(b[1] - height);
        });
        width = (*best)[0];
        height = (*best)[1];
    }
    // Shrinks both sides by one factor to keep the shape: 1920x1080 under a 720x576 limit scales
    // by 0.375 to 720x405, and aligning to 16 then gives 720x400.
    if (width > row->maxWidth || height > row->maxHeight) {
        const double scale = std::min(double(row->maxWidth) / width, double(row->maxHeight) / height);
        width = int(width * scale);
        height = int(height * scale);
    }
    width = roundTo(width, row->sizeAlign);
    height = roundTo(height, row->sizeAlign);
    if (width != wantedWidth || height != wantedHeight)
        pictureWidth = pictureHeight = 0; // a letterbox only fits the frame it was made for

    // Frame rate: the number set, else the source's; then the nearest the codec can store.
    AVRational rate = m_set.numbers.VideoFrameRate > 0 ? av_d2q(m_set.numbers.VideoFrameRate, 1001000)
                                                       : (s.in->avg_frame_rate.num > 0 ? s.in->avg_frame_rate : s.in->r_frame_rate);
    // Missing rates or ones outside 1 to 240 frames per second fall back to 25.
    if (rate.num <= 0 || rate.den <= 0 || av_q2d(rate) > 240 || av_q2d(rate) < 1)
        rate = {25, 1};
    // The row's list wins: MPEG-1 lists rates that strict players refuse.
    if (!row->frameRates.empty()) {
        std::vector<AVRational> rates(row->frameRates.begin(), row->frameRates.end());
        // av_find_nearest_q_idx walks the list until a {0, 0} entry, so the row's rates get that
        // terminator here.
        rates.push_back({0, 0});
        rate = rates[av_find_nearest_q_idx(rate, rates.data())];
    } else if (codec->supported_framerates) {
        rate = codec->supported_framerates[av_find_nearest_q_idx(rate, codec->supported_framerates)];
    }
    // Keeps numerator and denominator within 65535; a fraction already that small is left as it
    // is.
    av_reduce(&rate.num, &rate.den, rate.num, rate.den, 65535);

    AVPixelFormat pixel = dec->pix_fmt;
    if (codec->pix_fmts) {
        bool has420 = false;
        for (const AVPixelFormat *p = codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p)
            has420 |= *p == AV_PIX_FMT_YUV420P;
        // 4:2:0 plays everywhere; other layouts only where the codec has nothing else.
        pixel = has420 ? AV_PIX_FMT_YUV420P : avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, dec->pix_fmt, 0, nullptr);
    }

    // Filter graph: buffer -> [trim, setpts] -> scale [-> pad] [-> setdar] -> fps -> format -> buffersink
    s.graph.reset(avfilter_graph_alloc());
    if (!s.graph)
        return failAv(ErrorCodec, QStringLiteral("Cannot build the video filters"), AVERROR(ENOMEM));
    AVFilterGraph *graph = s.graph.get();
    // The graph's filters run on one thread.
    graph->nb_threads = 1;
    AVFilterContext *last = nullptr;
    s.source = avfilter_graph_alloc_filter(graph, avfilter_get_by_name("buffer"), "in");
    AVBufferSrcParameters *params = av_buffersrc_parameters_alloc();
    if (!s.source || !params) {
        av_free(params);
        return failAv(ErrorCodec, QStringLiteral("Cannot build the video filters"), AVERROR(ENOMEM));
    }
    params->format = dec->pix_fmt;
    params->width = dec->width;
    params->height = dec->height;
    params->time_base = s.in->time_base;
    // A source without a sample aspect ratio is treated as square pixels.
    params->sample_aspect_ratio = dec->sample_aspect_ratio.num ? dec->sample_aspect_ratio : AVRational{1, 1};
    // The source's frame-rate hint is the rate the graph will produce, since the fps filter turns
    // the stream into it anyway.
    params->frame_rate = rate;
    err = av_buffersrc_parameters_set(s.source, params);
    av_free(params);
    if (err >= 0)
        err = avfilter_init_str(s.source, nullptr);
    last = s.source;
    // trim cuts on the frames' own timestamps and setpts then restarts them at zero, so the cut
    // works even when the seek in transcode landed elsewhere.
    if (err >= 0 && (m_startSeconds > 0 || m_lengthSeconds > 0)) {
        err = addFilter(graph, last, "trim", trimOptions());
        if (err >= 0)
            err = addFilter(graph, last, "setpts", {{"expr", "PTS-STARTPTS"}});
    }
    if (err >= 0 && pictureWidth) {
        // The picture is scaled to its letterbox size and centred with equal borders: a 720x432
        // picture in a 720x576 frame gets x 0 and y 72.
        err = addFilter(graph, last, "scale", {{"w", num(int64_t(pictureWidth))}, {"h", num(int64_t(pictureHeight))}, {"flags", "bicubic"}});
        if (err >= 0)
            err = addFilter(graph, last, "pad", {{"width", num(int64_t(width))}, {"height", num(int64_t(height))},
                                                 {"x", num(int64_t((width - pictureWidth) / 2))},
                                                 {"y", num(int64_t((height - pictureHeight) / 2))}});
    } else if (err >= 0) {
        err = addFilter(graph, last, "scale", {{"w", num(int64_t(width))}, {"h", num(int64_t(height))}, {"flags", "bicubic"}});
    }
    const AspectRow &aspect = at(aspects(), m_set.choice(EngineChoice::VideoAspect));
    // A row with num 0 leaves the display aspect to follow from the frame size and sample aspect
    // ratio.
    if (err >= 0 && aspect.num)
        err = addFilter(graph, last, "setdar", {{"dar", rational({aspect.num, aspect.den})}});
    if (err >= 0)
        err = addFilter(graph, last, "fps", {{"fps", rational(rate)}});
    if (err >= 0)
        err = addFilter(graph, last, "format", {{"pix_fmts", av_get_pix_fmt_name(pixel)}});
    if (err >= 0)
        err = addFilter(graph, last, "buffersink", {});
    // Set even when building failed, but only read after the graph has been configured.
    s.sink = last;
    if (err >= 0)
        err = avfilter_graph_config(graph, nullptr);
    if (err < 0)
        return failAv(ErrorCodec, QStringLiteral("Cannot build the video filters"), err);

    // Encoder
    s.encoder.reset(avcodec_alloc_context3(codec));
    AVCodecContext *enc = s.encoder.get();
    // The encoder takes its size, pixel format, aspect and time base from the configured sink, so
    // it matches exactly what the graph will deliver.
    enc->width = av_buffersink_get_w(s.sink);
    enc->height = av_buffersink_get_h(s.sink);
    enc->pix_fmt = AVPixelFormat(av_buffersink_get_format(s.sink));
    enc->sample_aspect_ratio = av_buffersink_get_sample_aspect_ratio(s.sink);
    enc->time_base = av_buffersink_get_time_base(s.sink);
    enc->framerate = rate;
    // 0 lets libavcodec choose the number of encoding threads.
    enc->thread_count = 0;
    if (row->codecTag)
        enc->codec_tag = row->codecTag;
    if (row->simpleProfile) {
        enc->profile = FF_PROFILE_MPEG4_SIMPLE;
        enc->max_b_frames = 0;
    }

    const EngineNumbers &n = m_set.numbers;
    const bool isX264 = std::strcmp(codec->name, "libx264") == 0;
    const bool mpegQuantizer = !isX264 && std::strcmp(codec->name, "libtheora") != 0;
    int64_t bitrate = n.VideoBitrate > 0 ? int64_t(n.VideoBitrate) * 1000 : 0;
    const int ratePreset = m_set.choice(EngineChoice::VideoRatePreset);
    // Quality mode applies only when no bitrate is set but a maximum quantizer is.
    const bool qualityOnly = bitrate == 0 && n.VideoQMax > 0;
    if (bitrate == 0 && !qualityOnly) {
        // Keep the source's rate where it is known, else a rate fitting the picture.
        const int64_t source = s.in->codecpar->bit_rate > 0 ? s.in->codecpar->bit_rate
                               : (m_in->bit_rate > 0 ? m_in->bit_rate * 9 / 10 : 0);
        // The Same rate preset keeps a known source rate unchanged; otherwise non-x264 encoders
        // get it limited to 0.3 to 20 Mb/s, or, with no known rate, 0.12 bits per pixel per frame:
        // 1280x720 at 25 frames per second gives 2764800 b/s. x264 without a rate keeps its own
        // default.
        if (ratePreset == RateSame && source > 0)
            bitrate = source;
        else if (!isX264)
            bitrate = source > 0 ? std::clamp<int64_t>(source, 300000, 20000000)
                                 : std::max<int64_t>(300000, int64_t(double(width) * height * av_q2d(rate) * 0.12));
    }
    if (qualityOnly && isX264) {
        // The quantizer ceiling becomes a CRF: qmax 8 gives 15 + 3 * 3 = 24, and qmax 31 about
        // 29.9, held within the encoder's 0 to 51.
        av_opt_set_double(enc->priv_data, "crf", std::clamp(15.0 + 3.0 * std::log2(double(n.VideoQMax)), 0.0, 51.0), 0);
    } else if (qualityOnly && mpegQuantizer) {
        // Fixed quantizer midway between the limits: qmin 2 and qmax 10 give a global quality of 6
        // quantizer steps.
        const int qmin = std::clamp(n.VideoQMin > 0 ? n.VideoQMin : 1, 1, 31);
        const int qmax = std::clamp(n.VideoQMax, qmin, 31);
        enc->flags |= AV_CODEC_FLAG_QSCALE;
        enc->global_quality = FF_QP2LAMBDA * ((qmin + qmax) / 2);
        enc->qmin = qmin;
        enc->qmax = qmax;
    } else if (bitrate > 0) {
        enc->bit_rate = bitrate;
        int64_t maxRate = n.VideoMaxRate > 0 ? int64_t(n.VideoMaxRate) * 1000 : 0;
        int64_t minRate = n.VideoMinRate > 0 ? int64_t(n.VideoMinRate) * 1000 : 0;
        int64_t buffer = n.VideoBufferSize > 0 ? int64_t(n.VideoBufferSize) * 1000 : 0;
        // A maximum rate is raised to at least the bitrate, and the buffer then defaults to the
        // maximum rate and is never under half of it: bitrate 2000 kb/s with max 1500 gives max
        // 2000 kb/s and a 2000 kb buffer.
        if (maxRate) {
            maxRate = std::max(maxRate, bitrate);
            buffer = std::max(buffer ? buffer : maxRate, maxRate / 2);
        }
        // A minimum rate may not exceed the average bitrate.
        if (minRate)
            minRate = std::min(minRate, bitrate);
        enc->rc_max_rate = maxRate;
        enc->rc_min_rate = minRate;
        enc->rc_buffer_size = int(std::min<int64_t>(buffer, INT_MAX));
        if (mpegQuantizer && n.VideoQMin > 0)
            enc->qmin = std::clamp(n.VideoQMin, 1, 31);
        if (mpegQuantizer && n.VideoQMax > 0)
            enc->qmax = std::clamp(n.VideoQMax, std::max(enc->qmin, 1), 31);
    }
    return true;
}

// Picks sample rate, channel layout and sample format, builds the audio filter graph and fills an
// unopened encoder context; like setupVideo it reports through fail.
bool ConvertJob::setupAudio(Stream &s, const AudioCodecRow *row, const AVCodec *codec)
{
    int err = 0;
    if (!openDecoder(s.in, s.decoder, err))
        return failAv(ErrorCodec, QStringLiteral("Cannot decode the source audio"), err);
    AVCodecContext *dec = s.decoder.get();
    // A source that gives only a channel count gets the default layout for it, which the abuffer
    // source needs as a named layout.
    if (dec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&dec->ch_layout, dec->ch_layout.nb_channels);
    const EngineNumbers &n = m_set.numbers;

    // Sample rate: the number set or the source's, then the nearest the codec and the container take.
    const int wantedRate = n.AudioSampleRate > 0 ? n.AudioSampleRate : dec->sample_rate;
    // The codec's own rate list wins over the row's; either is then narrowed to the rates the
    // container takes.
    std::vector<int> allowed = codec->supported_samplerates ? listOf(codec->supported_samplerates)
                                                           : std::vector<int>(row->sampleRates.begin(), row->sampleRates.end());
    // Codec rates 44100 and 48000 with container rates 22050 and 44100 leave only 44100; an empty
    // codec list lets every container rate through.
    if (!m_format->audioRates.empty()) {
        std::vector<int> both;
        for (int r : m_format->audioRates)
            if (allowed.empty() || std::find(allowed.begin(), allowed.end(), r) != allowed.end())
                both.push_back(r);
        allowed = both;
    }
    // An empty list is an error only when something did restrict the rates; with no restriction at
    // all any rate from 8000 to 192000 Hz is kept.
    if (allowed.empty() && (m_format->audioRates.size() || codec->supported_samplerates))
        return fail(ErrorSettings, QStringLiteral("%1 files cannot hold %2 audio at any sample rate. Choose another audio codec.")
                                       .arg(formatName(), QLatin1String(codec->name)));
    const int sampleRate = allowed.empty() ? std::clamp(wantedRate, 8000, 192000) : nearestInt(allowed, wantedRate);

    // Channels: the number set or the source's, within what the codec can carry.
    int channels = n.AudioChannels == 1 || n.AudioChannels == 2 ? n.AudioChannels : dec->ch_layout.nb_channels;
    channels = std::clamp(channels, 1, row->maxChannels);
    AVChannelLayout layout{};
    if (codec->ch_layouts) {
        // The largest codec layout with no more channels than wanted: 6 channels with a codec
        // offering mono and stereo gives stereo. If every layout is larger, the codec's first
        // layout is used.
        const AVChannelLayout *best = nullptr;
        for (const AVChannelLayout *l = codec->ch_layouts; l->nb_channels; ++l)
            if (l->nb_channels <= channels && (!best || l->nb_channels > best->nb_channels))
                best = l;
        av_channel_layout_copy(&layout, best ? best : codec->ch_layouts);
    } else {
        av_channel_layout_default(&layout, channels);
    }

    AVSampleFormat format = dec->sample_fmt;
    // The source's sample format is kept when the codec takes it, which avoids a conversion;
    // otherwise the codec's first format.
    if (codec->sample_fmts) {
        format = codec->sample_fmts[0];
        for (const AVSampleFormat *f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
            if (*f == dec->sample_fmt)
                format = *f;
    }

    // Filter graph: abuffer -> [atrim, asetpts] -> aformat (resampling as needed) -> abuffersink
    s.graph.reset(avfilter_graph_alloc());
    AVFilterGraph *graph = s.graph.get();
    graph->nb_threads = 1;
    char layoutName[128] = {};
    av_channel_layout_describe(&dec->ch_layout, layoutName, sizeof layoutName);
    AVFilterContext *last = nullptr;
    // The buffer source describes the decoded audio exactly, with the layout named as text.
    err = addFilter(graph, last, "abuffer", {{"time_base", rational(s.in->time_base)},
                                             {"sample_rate", num(int64_t(dec->sample_rate))},
                                             {"sample_fmt", av_get_sample_fmt_name(dec->sample_fmt)},
                                             {"channel_layout", layoutName}});
    s.source = last;
    if (err >= 0 && (m_startSeconds > 0 || m_lengthSeconds > 0)) {
        err = addFilter(graph, last, "atrim", trimOptions());
        if (err >= 0)
            err = addFilter(graph, last, "asetpts", {{"expr", "PTS-STARTPTS"}});
    }
    char outLayout[128] = {};
    av_channel_layout_describe(&layout, outLayout, sizeof outLayout);
    // aresample sits before aformat so the graph converts rate, layout and sample format to what
    // aformat asks for.
    if (err >= 0)
        err = addFilter(graph, last, "aresample", {});
    if (err >= 0)
        err = addFilter(graph, last, "aformat", {{"sample_fmts", av_get_sample_fmt_name(format)},
                                                 {"sample_rates", num(int64_t(sampleRate))},
                                                 {"channel_layouts", outLayout}});
    if (err >= 0)
        err = addFilter(graph, last, "abuffersink", {});
    s.sink = last;
    if (err >= 0)
        err = avfilter_graph_config(graph, nullptr);
    // The layout copy must be released on this path too, since it is only handed to the encoder
    // further down.
    if (err < 0) {
        av_channel_layout_uninit(&layout);
        return failAv(ErrorCodec, QStringLiteral("Cannot build the audio filters"), err);
    }

    s.encoder.reset(avcodec_alloc_context3(codec));
    AVCodecContext *enc = s.encoder.get();
    enc->sample_fmt = format;
    enc->sample_rate = sampleRate;
    av_channel_layout_copy(&enc->ch_layout, &layout);
    av_channel_layout_uninit(&layout);
    // One tick per sample, so audio timestamps count samples.
    enc->time_base = {1, sampleRate};
    enc->thread_count = 0;
    // Rows with no default bitrate leave bit_rate unset, for codecs that take none.
    if (row->defaultKbps) {
        // The set bitrate, else the source's, else the row's default; then the nearest step the
        // codec lists, using the low-rate list below 32000 Hz, or the row's range when there are
        // no steps.
        int kbps = n.AudioBitrate > 0 ? n.AudioBitrate
                                      : (s.in->codecpar->bit_rate > 0 ? int(s.in->codecpar->bit_rate / 1000) : row->defaultKbps);
        const auto steps = sampleRate < 32000 && !row->lowRateBitrates.empty() ? row->lowRateBitrates : row->bitrates;
        kbps = steps.empty() ? std::clamp(kbps, row->minKbps, row->maxKbps) : nearestInt(steps, kbps);
        // Per-channel ceilings of the lossy encoders that refuse higher rates.
        if (std::strcmp(codec->name, "libvorbis") == 0)
            kbps = std::min(kbps, 240 * enc->ch_layout.nb_channels);
        enc->bit_rate = int64_t(kbps) * 1000;
    }
    return true;
}

// A copied stream takes the source's parameters; codec_tag 0 lets the muxer choose the tag that
// fits its own container.
bool ConvertJob::setupCopy(Stream &s)
{
    int err = avcodec_parameters_copy(s.out->codecpar, s.in->codecpar);
    if (err < 0)
        return failAv(ErrorOutput, QStringLiteral("Cannot copy the stream"), err);
    s.out->codecpar->codec_tag = 0;
    // Only a suggestion; the muxer may set another time base in avformat_write_header, and packets
    // are rescaled to whatever it chose.
    s.out->time_base = s.in->time_base;
    s.out->sample_aspect_ratio = s.in->sample_aspect_ratio;
    s.out->avg_frame_rate = s.in->avg_frame_rate;
    return true;
}

bool ConvertJob::openOutput()
{
    const QFileInfo destination(m_set.run.DestinationFile);
    if (!destination.absoluteDir().exists())
        return fail(ErrorOutput, QStringLiteral("The folder %1 does not exist.").arg(destination.absolutePath()));
    // The run writes beside the destination under a hidden name and renames only a good file.
    QTemporaryFile temp(destination.absolutePath() + QStringLiteral("/.") + destination.fileName() + QStringLiteral(".XXXXXX.part"));
    // run() removes the file itself when the result is not kept.
    temp.setAutoRemove(false);
    if (!temp.open())
        return fail(ErrorOutput, QStringLiteral("Cannot write in %1: %2").arg(destination.absolutePath(), temp.errorString()));
    m_temp = temp.fileName();
    // The finished file gets the permissions any new file of this user gets.
    temp.setPermissions(QFileDevice::Permissions(0x6666 & ~umaskPermissions()));
    // Only the name is needed: the file is reopened below through libavformat.
    temp.close();

    AVFormatContext *raw = nullptr;
    int err = avformat_alloc_output_context2(&raw, nullptr, m_format->muxer, nullptr);
    if (err < 0)
        return failAv(ErrorOutput, QStringLiteral("Cannot create the output"), err);
    m_out.reset(raw);
    // The output's I/O checks the same interrupt as the source, so a cancel also breaks off a
    // blocked write.
    raw->interrupt_callback = {&MediaProbe::Interrupt::check, &m_interrupt};

    for (auto &s : m_streams) {
        s->out = avformat_new_stream(raw, nullptr);
        if (!s->out)
            return failAv(ErrorOutput, QStringLiteral("Cannot create the output"), AVERROR(ENOMEM));
        if (s->copy) {
            if (!setupCopy(*s))
                return false;
            continue;
        }
        AVCodecContext *enc = s->encoder.get();
        // Must be set before the encoder opens, so codecs put their headers in extradata for
        // containers that store them once.
        if (raw->oformat->flags & AVFMT_GLOBALHEADER)
            enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // Kept aside because the error text needs the name even after a failed open has cleared
        // enc->codec.
        const AVCodec *codec = enc->codec; // a failed open forgets it
        err = avcodec_open2(enc, codec, nullptr);
        if (err < 0)
            return failAv(ErrorSettings, QStringLiteral("The %1 encoder refuses the settings").arg(QLatin1String(codec->name)), err);
        // Encoders with a fixed frame size get exactly that many samples per frame from the sink.
        if (!s->video && enc->frame_size > 0 && !(enc->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE))
            av_buffersink_set_frame_size(s->sink, unsigned(enc->frame_size));
        // Copied after opening, so the stream also gets what the encoder made on open, such as
        // global headers.
        err = avcodec_parameters_from_context(s->out->codecpar, enc);
        if (err < 0)
            return failAv(ErrorOutput, QStringLiteral("Cannot create the output"), err);
        s->out->time_base = enc->time_base;
        if (s->video) {
            s->out->avg_frame_rate = enc->framerate;
            s->out->sample_aspect_ratio = enc->sample_aspect_ratio;
        }
    }

    // Ogg keeps its comments in each stream's header rather than in the file's.
    const bool perStream = std::strcmp(m_format->muxer, "ogg") == 0;
    // Empty values are skipped; each tag goes into the file's metadata and, for Ogg, into every
    // stream as well.
    const auto tag = [raw, perStream](const char *key, const QString &value) {
        if (value.isEmpty())
            return;
        av_dict_set(&raw->metadata, key, value.toUtf8().constData(), 0);
        for (unsigned i = 0; perStream && i < raw->nb_streams; ++i)
            av_dict_set(&raw->streams[i]->metadata, key, value.toUtf8().constData(), 0);
    };
    tag("title", m_set.run.MetaTitle);
    tag("artist", m_set.run.MetaAuthor);
    tag("author", m_set.run.MetaAuthor);
    tag("comment", m_set.run.MetaComment);

    if (!(raw->oformat->flags & AVFMT_NOFILE)) {
        // The "file:" prefix makes libavformat treat the whole name as a local path, even one with
        // a colon in it.
        const QByteArray url = "file:" + QFile::encodeName(m_temp);
        err = avio_open2(&raw->pb, url.constData(), AVIO_FLAG_WRITE, &raw->interrupt_callback, nullptr);
        if (err < 0)
            return failAv(ErrorOutput, QStringLiteral("Cannot write %1").arg(m_temp), err);
    }
    // Also the point where a muxer without a codec table refuses a codec that acceptsCodec let
    // through.
    err = avformat_write_header(raw, nullptr);
    if (err < 0)
        return failAv(ErrorSettings, QStringLiteral("%1 files cannot hold these streams").arg(formatName()), err);
    return true;
}

bool ConvertJob::transcode()
{
    // Any position at or before the range start is accepted, so the first kept frame can still be
    // decoded; frames before the start are removed by the trim filters.
    if (m_startSeconds > 0) {
        const int64_t target = m_inputStart + int64_t(m_startSeconds * AV_TIME_BASE);
        avformat_seek_file(m_in.get(), -1, INT64_MIN, target, target, 0); // failing: trim reads from the start
    }
    for (auto &s : m_streams) {
        // Every stream measures from the input's start, not from the seek point, so the trim
        // filters see seconds counted from the source's start.
        s->startPts = av_rescale_q(m_inputStart, AV_TIME_BASE_Q, s->in->time_base);
        if (m_lengthSeconds > 0)
            s->endPts = s->startPts + av_rescale_q(int64_t((m_startSeconds + m_lengthSeconds) * AV_TIME_BASE), AV_TIME_BASE_Q, s->in->time_base);
    }

    // Started before reading so frames are encoded while the next packets are decoded; joined
    // below on every path.
    std::thread encoder([this] { encodeLoop(); });
    av::PacketPtr packet = av::makePacket();
    while (!stopping()) {
        int err = av_read_frame(m_in.get(), packet.get());
        if (err == AVERROR_EOF)
            break;
        if (err < 0) {
            // A read error after a stop is only the interrupt taking effect and is not recorded.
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
            // Reading ends once a packet lies more than three seconds past the end; copied packets
            // at or past the end are dropped before that.
            if (past > ReadPastRangeEnd)
                break;
            if (s.copy && past >= 0) {
                av_packet_unref(packet.get());
                continue;
            }
        }
        if (s.copy) {
            // The packet is moved, not copied, into the queue item; the read packet is then empty
            // and reused.
            Work work{index, nullptr, av::makePacket()};
            av_packet_move_ref(work.packet.get(), packet.get());
            if (!m_queue.push(std::move(work), m_stop))
                break;
        } else if (!decodePacket(s, packet.get())) {
            break;
        }
        av_packet_unref(packet.get());
    }
    // Drain decoders and filters, then tell the encoder each stream has ended.
    for (size_t i = 0; i < m_streams.size() && !stopping(); ++i) {
        Stream &s = *m_streams[i];
        // A null packet flushes the decoder, whose remaining frames go through the graph as usual.
        if (!s.copy && decodePacket(s, nullptr)) {
            // Ending the filters where the last picture ends, not where it starts, lets the
            // frame-rate filter keep that picture; a lone picture lasts one nominal frame.
            int err;
            if (s.video && s.lastPts != AV_NOPTS_VALUE) {
                const AVRational rate = av_guess_frame_rate(m_in.get(), s.in, nullptr);
                // The step is the last measured frame spacing, else one nominal frame: at 25
                // frames per second in a 1/90000 time base that is 3600 ticks.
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
        // A queue item with no frame or packet tells the encoder thread to flush this stream's
        // encoder.
        m_queue.push(Work{int(i), nullptr, nullptr, true}, m_stop);
    }
    // Closing lets encodeLoop leave once it has taken everything still queued.
    m_queue.close();
    encoder.join();
    // Covers failures of either thread and cancellation; a stop caused only by the size limit
    // leaves m_stop false and the file gets its trailer.
    if (m_stop)
        return false;
    const int err = av_write_trailer(m_out.get());
    if (err < 0)
        return failAv(ErrorOutput, QStringLiteral("Finishing the file failed"), err);
    return true;
}

bool ConvertJob::decodePacket(Stream &s, const AVPacket *packet)
{
    int err = avcodec_send_packet(s.decoder.get(), packet);
    // A damaged packet costs a frame, not the run.
    if (err < 0 && err != AVERROR_EOF && err != AVERROR_INVALIDDATA && err != AVERROR(EAGAIN))
        return failAv(ErrorCodec, QStringLiteral("Decoding the source failed"), err);
    while (!stopping()) {
        err = avcodec_receive_frame(s.decoder.get(), s.decoded.get());
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
            return true;
        // A frame the decoder reports as invalid is skipped and the next one is asked for.
        if (err == AVERROR_INVALIDDATA)
            continue;
        if (err < 0)
            return failAv(ErrorCodec, QStringLiteral("Decoding the source failed"), err);
        AVFrame *frame = s.decoded.get();
        // best_effort_timestamp fills in frames with missing or odd timestamps, then becomes
        // relative to the input's start.
        frame->pts = frame->best_effort_timestamp;
        if (frame->pts != AV_NOPTS_VALUE) {
            frame->pts -= s.startPts;
            // Only increasing timestamps update the step, so reordered or repeated ones do not
            // give a negative or zero spacing.
            if (s.lastPts != AV_NOPTS_VALUE && frame->pts > s.lastPts)
                s.lastStep = frame->pts - s.lastPts;
            s.lastPts = frame->pts;
        }
        // KEEP_REF makes the graph take its own reference, so the decoded frame can be
        // unreferenced and reused for the next one.
        err = av_buffersrc_add_frame_flags(s.source, frame, AV_BUFFERSRC_FLAG_KEEP_REF);
        av_frame_unref(frame);
        if (err < 0)
            return failAv(ErrorCodec, QStringLiteral("Filtering failed"), err);
        // Filtered frames are pulled after each decoded one so the graph never holds more than it
        // has to.
        if (!pullFiltered(s))
            return false;
    }
    return true;
}

bool ConvertJob::pullFiltered(Stream &s)
{
    while (!stopping()) {
        // A new frame each time, because ownership of each filtered frame passes to the queue
        // item.
        av::FramePtr frame = av::makeFrame();
        const int err = av_buffersink_get_frame(s.sink, frame.get());
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
            return true;
        if (err < 0)
            return failAv(ErrorCodec, QStringLiteral("Filtering failed"), err);
        // Blocks while the queue is full; false means the run is stopping.
        if (!m_queue.push(Work{s.index, std::move(frame), nullptr}, m_stop))
            return false;
    }
    return true;
}

void ConvertJob::encodeLoop()
{
    Work work;
    while (m_queue.pop(work)) {
        // Items are still taken and dropped after a stop or the size limit, so a reader blocked in
        // push() always gets its slot.
        if (m_stop || m_sizeReached)
            continue; // drain so the reader is never left waiting
        Stream &s = *m_streams[work.stream];
        if (work.packet) {
            AVPacket *p = work.packet.get();
            // Copied packets are shifted like decoded frames, so they line up with the encoded
            // streams that start near zero.
            if (p->pts != AV_NOPTS_VALUE)
                p->pts -= s.startPts;
            if (p->dts != AV_NOPTS_VALUE)
                p->dts -= s.startPts;
            // Into the output stream's time base, which the muxer may have changed in
            // avformat_write_header.
            av_packet_rescale_ts(p, s.in->time_base, s.out->time_base);
            const double seconds = p->pts != AV_NOPTS_VALUE ? p->pts * av_q2d(s.out->time_base) : -1;
            if (!writePacket(s, p))
                break;
            // Progress follows the video stream, or the only stream there is.
            if (seconds >= 0 && (s.video || m_streams.size() == 1))
                reportProgress(seconds, false);
        } else if (!s.copy && !encodeFrame(s, work.frame.get())) {
            break;
        }
        // Releases the frame or packet at once instead of keeping it until the next pop.
        work = Work();
    }
    // Empties the queue until the reader closes it, so the reader never waits forever on a full
    // queue.
    while (m_queue.pop(work)) { // after a failure: let the reader finish
    }
}

bool ConvertJob::encodeFrame(Stream &s, AVFrame *frame)
{
    AVCodecContext *enc = s.encoder.get();
    if (frame) {
        // Clears the picture type the decoder set, so the encoder chooses frame types itself.
        frame->pict_type = AV_PICTURE_TYPE_NONE;
        if (frame->pts != AV_NOPTS_VALUE)
            frame->pts = av_rescale_q(frame->pts, av_buffersink_get_time_base(s.sink), enc->time_base);
        if (s.video)
            ++m_videoFrames;
        // Video streams are always planned first, so a first stream that is not video means the
        // file has no video and audio drives progress.
        if (frame->pts != AV_NOPTS_VALUE && (s.video || m_streams.size() == 1 || !m_streams[0]->video))
            reportProgress(frame->pts * av_q2d(enc->time_base), false);
    }
    // A null frame starts the encoder's flush, after which receive_packet ends with AVERROR_EOF.
    int err = avcodec_send_frame(enc, frame);
    if (err < 0)
        return failAv(ErrorCodec, QStringLiteral("Encoding with %1 failed").arg(QLatin1String(enc->codec->name)), err);
    while (true) {
        err = avcodec_receive_packet(enc, s.encoded.get());
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
            return true;
        if (err < 0)
            return failAv(ErrorCodec, QStringLiteral("Encoding with %1 failed").arg(QLatin1String(enc->codec->name)), err);
        av_packet_rescale_ts(s.encoded.get(), enc->time_base, s.out->time_base);
        if (!writePacket(s, s.encoded.get()))
            return false;
    }
}

bool ConvertJob::writePacket(Stream &s, AVPacket *packet)
{
    // The output stream's index, since the packet may carry the input's.
    packet->stream_index = s.out->index;
    const int err = av_interleaved_write_frame(m_out.get(), packet);
    av_packet_unref(packet);
    if (err < 0)
        return failAv(ErrorOutput, QStringLiteral("Writing the output failed"), err);
    // The size check comes after each write, so the file stops just past the limit, never short of
    // it; with no I/O context, as for muxers that write no file, nothing is checked.
    if (m_sizeLimit > 0 && m_out->pb && avio_tell(m_out->pb) >= m_sizeLimit) {
        // m_sizeReached makes stopping() true on both threads without setting m_stop, so transcode
        // still writes the trailer.
        m_sizeReached = true; // stop here and still write a complete, playable file
        m_queue.wake();
    }
    return true;
}

void ConvertJob::reportProgress(double outputSeconds, bool final)
{
    // Kept as the largest output time seen, which run() uses for the final report.
    m_lastSeconds = std::max(m_lastSeconds, outputSeconds);
    const int64_t now = av_gettime_relative();
    if (!final && now - m_lastProgress < ProgressInterval)
        return;
    m_lastProgress = now;
    // Share of the expected output seconds: 45 of 90 gives 50. Until the final report it stays
    // within 1 to 99, so it is 1 even when the total is unknown.
    int percent = m_totalSeconds > 0 ? int(std::lround(100.0 * outputSeconds / m_totalSeconds)) : 0;
    percent = final ? 100 : std::clamp(percent, 1, 99);
    const double elapsed = double(now - m_progressStart) / 1e6;
    // Video frames encoded per second of wall time since the run began, rounded to one decimal; 0
    // when nothing is known yet.
    const double fps = elapsed > 0 ? std::round(10.0 * double(m_videoFrames) / elapsed) / 10.0 : 0;
    if (m_progress)
        m_progress(percent, int(m_startSeconds + std::max(0.0, outputSeconds)), fps);
}

bool ConvertJob::verifyOutput()
{
    // A flag that nothing ever sets, so only the 15-second limit can break off this check.
    std::atomic<bool> never{false};
    MediaProbe::Interrupt interrupt{&never};
    interrupt.expireIn(15.0);
    av::InputPtr check;
    const int err = MediaProbe::openInput(m_temp, check, interrupt);
    if (err < 0)
        return failAv(ErrorVerify, QStringLiteral("The converted file does not open"), err);
    const bool wantVideo = m_wroteVideo, wantAudio = m_wroteAudio;
    const bool hasVideo = MediaProbe::bestVideoStream(check.get()) >= 0;
    const bool hasAudio = MediaProbe::bestAudioStream(check.get()) >= 0;
    // The file must hold exactly the kinds of stream that were planned; the message names video
    // when video differs, else audio.
    if (wantVideo != hasVideo || wantAudio != hasAudio)
        return fail(ErrorVerify, QStringLiteral("The converted file lacks its %1 stream.").arg(wantVideo != hasVideo ? "video" : "audio"));
    return true;
}

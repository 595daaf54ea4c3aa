/*
 * Opens regular media files under a cancel flag and a deadline that FFmpeg polls. It then chooses
 * a video and an audio stream, opens a decoder for a stream and turns AVERROR codes into text.
 * openInput must succeed first, and its interrupt is polled by FFmpeg for as long as the input's
 * blocking calls run.
 */
#include "platform/media/MediaProbe.h"


#include <cmath>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

extern "C" {
#include <libavutil/time.h>
}

namespace MediaProbe {
namespace {

constexpr int64_t ProbeSize = 10 * 1024 * 1024;
constexpr int64_t AnalyzeMicroseconds = 5 * AV_TIME_BASE;

} // namespace

void Interrupt::expireIn(double seconds)
{
    // A deadline of 0 means none: expireIn(2.5) sets it 2,500,000 microseconds after now, and any
    // non-positive value clears it.
    deadline = seconds > 0 ? av_gettime_relative() + int64_t(seconds * 1e6) : 0;
}

int Interrupt::check(void *opaque)
{
    const auto *self = static_cast<const Interrupt *>(opaque);
    // A nonzero return makes the blocked FFmpeg call give up.
    if (self->cancel && self->cancel->load())
        return 1;
    return self->deadline && av_gettime_relative() > self->deadline;
}

int openInput(const QString &path, av::InputPtr &input, Interrupt &interrupt)
{
    input.reset();
    // Only regular files: a FIFO or device would block before any deadline could act.
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile())
        return AVERROR(ENOENT);
    // An empty file is refused before FFmpeg tries to probe it.
    if (file.size() == 0)
        return AVERROR_INVALIDDATA;

    AVFormatContext *raw = avformat_alloc_context();
    if (!raw)
        return AVERROR(ENOMEM);
    // Set before opening so that probing itself can be cancelled or can time out.
    raw->interrupt_callback = {&Interrupt::check, &interrupt};
    // Probing reads at most 10 MiB and analyzes at most 5 seconds of the streams.
    raw->probesize = ProbeSize;
    raw->max_analyze_duration = AnalyzeMicroseconds;
    AVDictionary *options = nullptr;
    // A name is a file name, never a protocol or a list of other files to fetch.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const QByteArray url = "file:" + QFile::encodeName(file.absoluteFilePath());
    int err = avformat_open_input(&raw, url.constData(), nullptr, &options);
    av_dict_free(&options);
    if (err < 0)
        return err; // the context was freed by avformat_open_input
    // Owned by input before stream analysis, so a failure there frees it.
    input.reset(raw);
    err = avformat_find_stream_info(raw, nullptr);
    if (err < 0) {
        input.reset();
        return err;
    }
    return 0;
}

int bestVideoStream(AVFormatContext *input)
{
    int best = -1;
    int64_t bestPixels = -1;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream *st = input->streams[i];
        if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || (st->disposition & AV_DISPOSITION_ATTACHED_PIC))
            continue;
        if (st->codecpar->width <= 0 || st->codecpar->height <= 0)
            continue;
        const int64_t pixels = int64_t(st->codecpar->width) * st->codecpar->height;
        // Strictly greater keeps the first of equal sizes; 1920x1080 (2,073,600 pixels) wins over
        // 1280x720 (921,600).
        if (pixels > bestPixels) {
            best = int(i);
            bestPixels = pixels;
        }
    }
    return best;
}

int bestAudioStream(AVFormatContext *input)
{
    const int best = av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (best < 0)
        return -1;
    const AVCodecParameters *par = input->streams[best]->codecpar;
    // FFmpeg's choice is refused when it lacks a sample rate or channels.
    return (par->sample_rate > 0 && par->ch_layout.nb_channels > 0) ? best : -1;
}

int openDecoder(AVStream *stream, av::CodecPtr &decoder, int threads)
{
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return AVERROR_DECODER_NOT_FOUND;
    decoder.reset(avcodec_alloc_context3(codec));
    if (!decoder)
        return AVERROR(ENOMEM);
    int err = avcodec_parameters_to_context(decoder.get(), stream->codecpar);
    if (err < 0)
        return err;
    // Packet timestamps are read in the stream's time base.
    decoder->pkt_timebase = stream->time_base;
    decoder->thread_count = threads;
    if ((err = avcodec_open2(decoder.get(), codec, nullptr)) < 0)
        return err;
    // An unordered layout with a known count becomes that count's default, so 2 channels read as
    // stereo.
    if (decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC && decoder->ch_layout.nb_channels > 0)
        av_channel_layout_default(&decoder->ch_layout, decoder->ch_layout.nb_channels);
    return 0;
}

QString errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

} // namespace MediaProbe

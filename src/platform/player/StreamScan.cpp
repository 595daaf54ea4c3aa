/*
 * Opens a file with reads that a stop request or a 15-second bound can cut short, and reports its
 * streams through opened. When the file has a video stream and is no script, it then reads that
 * stream's packets alone and reports keyframe times in seconds, in batches, through keyframes. The
 * result is an empty string on success, or the reason opening failed. A stop request also ends the
 * keyframe loop and suppresses the last partial batch.
 */
#include "platform/player/StreamScan.h"
#include "platform/framesrv/ScriptSource.h"
#include "platform/media/AvPtr.h"
#include "platform/media/MediaProbe.h"

#include <algorithm>
#include <atomic>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {
// A video stream marked as an attached picture is reported as "cover".
QString kindOf(const AVStream *stream)
{
    switch (stream->codecpar->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
        return (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) ? QStringLiteral("cover") : QStringLiteral("video");
    case AVMEDIA_TYPE_AUDIO: return QStringLiteral("audio");
    case AVMEDIA_TYPE_SUBTITLE: return QStringLiteral("subtitle");
    case AVMEDIA_TYPE_ATTACHMENT: return QStringLiteral("attachment");
    default: return QStringLiteral("data");
    }
}

// Empty when the stream has no such tag.
QString tag(const AVStream *stream, const char *key)
{
    const AVDictionaryEntry *entry = av_dict_get(stream->metadata, key, nullptr, 0);
    return entry ? QString::fromUtf8(entry->value) : QString();
}

// Keyframes are told in batches, so a long file's ticks appear as the scan goes on.
constexpr qsizetype kBatch = 256;
} // namespace

QString StreamScan::scan(const QString &path, std::stop_token stop, const std::function<void(const Outline &)> &opened,
                         const std::function<void(const QList<double> &)> &keyframes)
{
    std::atomic<bool> cancel{false};
    // Forwards the stop to the flag the interrupt polls, so a blocked open returns.
    const std::stop_callback cancelReads(stop, [&cancel] { cancel = true; });
    MediaProbe::Interrupt interrupt;
    interrupt.cancel = &cancel;
    interrupt.expireIn(15.0);
    av::InputPtr input;
    QString reason;
    const int err = FrameServer::openInput(path, input, interrupt, &reason);
    interrupt.expireIn(0);
    if (err < 0)
        return reason.isEmpty() ? MediaProbe::errorText(err) : reason;

    Outline outline;
    outline.duration = input->duration > 0 ? double(input->duration) / AV_TIME_BASE : 0;
    const int video = MediaProbe::bestVideoStream(input.get());
    if (video >= 0) {
        const AVStream *st = input->streams[video];
        // The average rate is used, or else r_frame_rate; 0 when neither is valid.
        const AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
        outline.frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
    }
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream *st = input->streams[i];
        // What the demuxer keeps for itself is no stream of the item's (the converter skips it too).
        if (st->discard == AVDISCARD_ALL)
            continue;
        outline.streams << Stream{int(i), kindOf(st), QLatin1String(avcodec_get_name(st->codecpar->codec_id)),
                                  tag(st, "language"), tag(st, "title")};
    }
    // Streams are reported before the slow keyframe pass, so the listing appears at once.
    opened(outline);
    if (video < 0 || FrameServer::isScript(path))
        return {};

    // Discarding every other stream keeps the demuxer from returning their packets.
    for (unsigned i = 0; i < input->nb_streams; ++i)
        input->streams[i]->discard = int(i) == video ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    const AVStream *st = input->streams[video];
    // Times count from the file's start: with start_time 1400000 (1.4 s), a keyframe at 1.4 s
    // reports 0.
    const int64_t origin = input->start_time == AV_NOPTS_VALUE ? 0 : input->start_time;
    av::PacketPtr packet = av::makePacket();
    QList<double> batch;
    while (!stop.stop_requested() && av_read_frame(input.get(), packet.get()) >= 0) {
        // Falls back to dts when pts is missing; a packet with neither is skipped.
        const int64_t when = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (packet->stream_index == video && (packet->flags & AV_PKT_FLAG_KEY) && when != AV_NOPTS_VALUE) {
            const double seconds = when * av_q2d(st->time_base) - double(origin) / AV_TIME_BASE;
            batch << std::max(0.0, seconds);
            if (batch.size() >= kBatch) {
                keyframes(batch);
                batch.clear();
            }
        }
        av_packet_unref(packet.get());
    }
    if (!batch.isEmpty() && !stop.stop_requested())
        keyframes(batch);
    return {};
}

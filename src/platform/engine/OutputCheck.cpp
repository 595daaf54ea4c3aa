/*
 * Reads a finished file back to confirm it is what the run asked for. checkOutput opens it, checks
 * which demuxer reads it, and requires exactly the expected kinds of stream with matching codecs.
 * It then reads packets: each stream's decoder gets packets until its first frame, whose sample
 * rate and channels are compared, while the packet timestamps give each stream's earliest and
 * furthest time. Long seekable files jump to shortly before their expected end once every stream
 * has shown its start and first frame. The longest stream's span must fall within lengthTolerance
 * of the expected length.
 */
#include "platform/engine/OutputCheck.h"

#include <algorithm>
#include <cmath>
#include <QStringList>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

// Together with the factor of three below, files of 15 s or less are always read through.
constexpr double TailSeconds = 5; // read at the end of a file for its length

// The demuxer a muxer's files are read with, where its name differs.
const char *readerOf(const char *muxer)
{
    // Written formats that FFmpeg reads back with a differently named demuxer; for example mp4
    // files are read by mov. Any muxer not listed maps to its own name.
    static const std::pair<const char *, const char *> readers[] = {
        {"adts", "aac"}, {"mp2", "mp3"}, {"3gp", "mov"}, {"3g2", "mov"}, {"mp4", "mov"}, {"opus", "ogg"}};
    for (const auto &[written, read] : readers)
        if (std::strcmp(written, muxer) == 0)
            return read;
    return muxer;
}

bool readBy(const AVInputFormat *format, const char *reader)
{
    // A demuxer's name may be a comma-separated list, such as mov's, so the reader must be one of
    // its entries.
    const QStringList names = QString::fromLatin1(format->name).split(QLatin1Char(','));
    return names.contains(QLatin1String(reader));
}

// H.263+ is H.263 version 2: containers store and read it as H.263.
AVCodecID readBackId(AVCodecID id)
{
    return id == AV_CODEC_ID_H263P ? AV_CODEC_ID_H263 : id;
}

QString codecName(AVCodecID id)
{
    return QString::fromLatin1(avcodec_get_name(id));
}

struct StreamRead {
    const char *kind;
    const ExpectedStream *expected;
    // It stays -1 when the file has no stream of this kind.
    int index = -1;
    av::CodecPtr decoder;
    bool decoded = false;
    QString problem;
    // first is the lowest timestamp seen; end is the furthest timestamp plus duration.
    int64_t first = AV_NOPTS_VALUE, end = AV_NOPTS_VALUE; // in the stream's time base
};

// Feeds one packet to a stream's decoder until the first frame, which is compared.
void decodeFirst(StreamRead &s, const AVPacket *packet)
{
    if (s.decoded || !s.problem.isEmpty() || !s.decoder)
        return;
    // A rejected packet leaves the stream undecided, and later packets get their chance.
    if (avcodec_send_packet(s.decoder.get(), packet) < 0)
        return; // a damaged first packet: the next ones decide
    av::FramePtr frame = av::makeFrame();
    // A failed receive, usually because the decoder needs more input, also waits for the next
    // packet.
    if (!frame || avcodec_receive_frame(s.decoder.get(), frame.get()) < 0)
        return;
    s.decoded = true;
    const ExpectedStream &e = *s.expected;
    // A zero in the expectation skips that comparison; only one problem is recorded, rate before
    // channels.
    if (e.sampleRate && frame->sample_rate != e.sampleRate)
        s.problem = QStringLiteral("its audio reads back at %1 Hz instead of %2 Hz").arg(frame->sample_rate).arg(e.sampleRate);
    else if (e.channels && frame->ch_layout.nb_channels != e.channels)
        s.problem = QStringLiteral("its audio reads back with %1 channels instead of %2").arg(frame->ch_layout.nb_channels).arg(e.channels);
}

} // namespace

double lengthTolerance(double seconds)
{
    // Half a second plus 5%: a 60 s file may be off by 3.5 s; negative lengths count as 0.
    return 0.5 + 0.05 * std::max(0.0, seconds);
}

QString checkOutput(const QString &path, const ExpectedOutput &expected, MediaProbe::Interrupt &interrupt)
{
    av::InputPtr file;
    const int err = MediaProbe::openInput(path, file, interrupt);
    if (err < 0)
        return QStringLiteral("The converted file does not open: %1").arg(MediaProbe::errorText(err));
    const QString fault = QStringLiteral("The converted file is not what was asked: ");
    // Without an expected muxer, the container is not checked.
    if (expected.muxer && !readBy(file->iformat, readerOf(expected.muxer)))
        return fault + QStringLiteral("it reads back as %1 instead of %2").arg(QLatin1String(file->iformat->name),
                                                                                QLatin1String(expected.muxer));

    std::vector<StreamRead> streams;
    const auto expect = [&](const char *kind, const std::optional<ExpectedStream> &e, int found) {
        // The stored pointer points into expected, which outlives the whole check.
        if (e)
            streams.push_back(StreamRead{kind, &*e, found, {}, false, {}, AV_NOPTS_VALUE, AV_NOPTS_VALUE});
    };
    expect("video", expected.video, MediaProbe::bestVideoStream(file.get()));
    expect("audio", expected.audio, MediaProbe::bestAudioStream(file.get()));
    // A kind of stream not asked for fails the check; when both are extra, the message names
    // video.
    const bool extraVideo = !expected.video && MediaProbe::bestVideoStream(file.get()) >= 0;
    const bool extraAudio = !expected.audio && MediaProbe::bestAudioStream(file.get()) >= 0;
    if (extraVideo || extraAudio)
        return fault + QStringLiteral("it holds %1 that was not asked for").arg(extraVideo ? "video" : "audio");
    for (StreamRead &s : streams) {
        if (s.index < 0)
            return fault + QStringLiteral("it lacks its %1 stream").arg(QLatin1String(s.kind));
        const AVCodecID found = file->streams[s.index]->codecpar->codec_id;
        // Both sides are folded, so H.263+ and H.263 count as the same codec.
        if (readBackId(found) != readBackId(s.expected->codec))
            return fault + QStringLiteral("its %1 reads back as %2 instead of %3")
                               .arg(QLatin1String(s.kind), codecName(found), codecName(s.expected->codec));
        if (MediaProbe::openDecoder(file->streams[s.index], s.decoder) < 0)
            return fault + QStringLiteral("its %1 cannot be decoded").arg(QLatin1String(s.kind));
    }

    av::PacketPtr packet = av::makePacket();
    if (!packet)
        return QStringLiteral("Out of memory");
    // Reading every packet of a long file costs as much as writing it did: once each stream
    // has shown its start and its first frame, reading goes on from shortly before the end
    // the file should have, where the length shows. A file that cannot seek is read through.
    const bool skipMiddle = expected.seconds > 3 * TailSeconds && (file->pb && (file->pb->seekable & AVIO_SEEKABLE_NORMAL));
    bool skipped = false;
    int readErr = 0;
    while ((readErr = av_read_frame(file.get(), packet.get())) >= 0) {
        for (StreamRead &s : streams) {
            if (packet->stream_index != s.index)
                continue;
            decodeFirst(s, packet.get());
            const int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            if (ts != AV_NOPTS_VALUE) {
                // The minimum is kept because reordered video can deliver a later timestamp first.
                if (s.first == AV_NOPTS_VALUE || ts < s.first)
                    s.first = ts;
                // A negative duration counts as 0, so end never falls below the packet's own
                // timestamp.
                s.end = std::max(s.end == AV_NOPTS_VALUE ? ts : s.end, ts + std::max<int64_t>(0, packet->duration));
            }
        }
        av_packet_unref(packet.get());
        // The jump happens at most once; a stream whose first frame already failed counts as
        // settled.
        if (skipMiddle && !skipped && std::all_of(streams.begin(), streams.end(), [](const StreamRead &s) {
                return (s.decoded || !s.problem.isEmpty()) && s.first != AV_NOPTS_VALUE;
            })) {
            skipped = true;
            const int64_t start = file->start_time == AV_NOPTS_VALUE ? 0 : file->start_time;
            // start_time is in AV_TIME_BASE units: an expected 60 s file seeks to 55 s past its
            // start.
            const int64_t target = start + int64_t((expected.seconds - TailSeconds) * AV_TIME_BASE);
            // Stream -1 makes the target AV_TIME_BASE units, and a maximum equal to the target
            // lands at or before it.
            avformat_seek_file(file.get(), -1, INT64_MIN, target, target, 0); // failing: read on from here
        }
    }
    if (readErr != AVERROR_EOF)
        return QStringLiteral("The converted file cannot be read to its end: %1").arg(MediaProbe::errorText(readErr));

    double longest = 0;
    for (StreamRead &s : streams) {
        // A null packet drains the decoder, which may release the first frame only now.
        if (!s.decoded) // the decoder may still hold the first frame
            decodeFirst(s, nullptr);
        if (!s.problem.isEmpty())
            return fault + s.problem;
        if (!s.decoded)
            return fault + QStringLiteral("its %1 does not decode").arg(QLatin1String(s.kind));
        if (s.first != AV_NOPTS_VALUE)
            longest = std::max(longest, (s.end - s.first) * av_q2d(file->streams[s.index]->time_base));
    }
    if (std::abs(longest - expected.seconds) > lengthTolerance(expected.seconds))
        return fault + QStringLiteral("it lasts %1 s instead of %2 s").arg(longest, 0, 'f', 2).arg(expected.seconds, 0, 'f', 2);
    return QString();
}

/*
 * Joins already encoded pieces into one file without decoding them. Pieces are grouped into chains
 * by their chain number. Within a chain, pieces play one after another, each shifted to start
 * where the one before ended; different chains run side by side, and their packets are merged by
 * decoding time. The joined streams take their parameters from the first piece mapping to each
 * index, and the file-level tags and chapters come from piece tagsFrom. streamsJoinable tells
 * whether two streams carry packets that can share one joined stream.
 */
#include "platform/engine/PacketJoin.h"
#include "platform/media/AvPtr.h"
#include "support/OutputFile.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <map>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

namespace {

// The piece of a chain being read, and where its timestamps are moved to.
struct ChainReader {
    std::vector<size_t> pieces; // indices into the join's pieces, in time order
    size_t next = 0;            // the next of pieces to open
    size_t current = 0;         // the piece open now
    av::InputPtr in;
    AVRational base{0, 0};      // the chain's clock: the time base of its first joined stream
    int64_t end = 0;            // where the pieces read so far end, in base
    int64_t offset = 0;         // added to the open piece's timestamps, in base
    // The packet read ahead from this chain, waiting its turn in the merge; hasPending tells
    // whether it holds one.
    av::PacketPtr pending = av::makePacket();
    bool hasPending = false;
    bool done = false;
};

QString failure(const QString &what, int err)
{
    return QStringLiteral("%1: %2").arg(what, MediaProbe::errorText(err));
}

} // namespace

bool streamsJoinable(const AVStream *a, const AVStream *b)
{
    const AVCodecParameters *p = a->codecpar, *q = b->codecpar;
    // The type, codec and time base must all match, since packets are copied as they are.
    if (p->codec_type != q->codec_type || p->codec_id != q->codec_id || av_cmp_q(a->time_base, b->time_base) != 0)
        return false;
    // Codec setup data must match byte for byte, because the joined stream keeps only the first
    // piece's copy.
    if (p->extradata_size != q->extradata_size ||
        (p->extradata_size > 0 && std::memcmp(p->extradata, q->extradata, size_t(p->extradata_size)) != 0))
        return false;
    switch (p->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
        return p->width == q->width && p->height == q->height && p->format == q->format;
    case AVMEDIA_TYPE_AUDIO:
        return p->sample_rate == q->sample_rate && p->format == q->format &&
               av_channel_layout_compare(&p->ch_layout, &q->ch_layout) == 0;
    default:
        // Other kinds of stream need only the checks above.
        return true;
    }
}

PacketJoinResult joinPackets(const std::vector<PacketJoinPiece> &pieces, const AVOutputFormat *muxer, const QString &path,
                             size_t tagsFrom, MediaProbe::Interrupt &interrupt)
{
    PacketJoinResult result;
    const auto fail = [&result](const QString &text) {
        result.error = text;
        return result;
    };
    if (pieces.empty() || tagsFrom >= pieces.size())
        return fail(QStringLiteral("Nothing to join"));

    std::map<int, ChainReader> chains;
    // std::map visits chains in order of their number, and each chain keeps its pieces in the
    // order given.
    for (size_t i = 0; i < pieces.size(); ++i)
        chains[pieces[i].chain].pieces.push_back(i);

    AVFormatContext *raw = nullptr;
    int err = avformat_alloc_output_context2(&raw, muxer, nullptr, nullptr);
    if (err < 0)
        return fail(failure(QStringLiteral("Cannot create the joined file"), err));
    av::OutputPtr out(raw);
    // The caller's interrupt also applies to opening and writing the output.
    raw->interrupt_callback = {&MediaProbe::Interrupt::check, &interrupt};

    // The joined streams, made from the first piece feeding each; their number is the
    // largest index any piece maps to.
    int streamCount = 0;
    for (const PacketJoinPiece &piece : pieces)
        for (int target : piece.streamMap)
            streamCount = std::max(streamCount, target + 1);
    std::vector<AVRational> sourceBase(size_t(streamCount), AVRational{0, 0});
    std::vector<int64_t> lastDts(size_t(streamCount), AV_NOPTS_VALUE);
    for (int i = 0; i < streamCount; ++i)
        if (!avformat_new_stream(raw, nullptr))
            return fail(failure(QStringLiteral("Cannot create the joined file"), AVERROR(ENOMEM)));
    std::vector<bool> made(size_t(streamCount), false);
    for (size_t p = 0; p < pieces.size(); ++p) {
        const PacketJoinPiece &piece = pieces[p];
        // A piece is opened here only if it supplies tags or a stream not yet made.
        const bool needed = p == tagsFrom || std::any_of(piece.streamMap.begin(), piece.streamMap.end(),
                                                         [&made](int t) { return t >= 0 && !made[size_t(t)]; });
        if (!needed)
            continue;
        av::InputPtr in;
        if ((err = MediaProbe::openInput(piece.path, in, interrupt)) < 0)
            return fail(failure(QStringLiteral("Cannot open %1").arg(piece.path), err));
        // Map entries beyond the file's streams are ignored.
        for (size_t s = 0; s < piece.streamMap.size() && s < in->nb_streams; ++s) {
            const int target = piece.streamMap[s];
            if (target < 0 || made[size_t(target)])
                continue;
            const AVStream *from = in->streams[s];
            AVStream *to = raw->streams[target];
            if ((err = avcodec_parameters_copy(to->codecpar, from->codecpar)) < 0)
                return fail(failure(QStringLiteral("Cannot copy the stream"), err));
            // A zero tag lets the muxer choose its own tag for the codec.
            to->codecpar->codec_tag = 0;
            to->time_base = from->time_base;
            to->sample_aspect_ratio = from->sample_aspect_ratio;
            to->avg_frame_rate = from->avg_frame_rate;
            to->disposition = from->disposition;
            if ((err = av_dict_copy(&to->metadata, from->metadata, 0)) < 0)
                return fail(failure(QStringLiteral("Cannot copy the stream"), err));
            size_t size = 0;
            // The display matrix, which holds the picture's rotation, is carried over byte for
            // byte.
            if (const uint8_t *matrix = av_stream_get_side_data(from, AV_PKT_DATA_DISPLAYMATRIX, &size)) {
                uint8_t *copy = av_stream_new_side_data(to, AV_PKT_DATA_DISPLAYMATRIX, size);
                if (!copy)
                    return fail(failure(QStringLiteral("Cannot copy the stream"), AVERROR(ENOMEM)));
                std::memcpy(copy, matrix, size);
            }
            // This is the first feeding piece's time base; packets from every piece are rescaled
            // into it before merging.
            sourceBase[size_t(target)] = from->time_base;
            made[size_t(target)] = true;
        }
        if (p == tagsFrom) {
            if ((err = av_dict_copy(&raw->metadata, in->metadata, 0)) < 0)
                return fail(failure(QStringLiteral("Cannot set the tags"), err));
            for (unsigned c = 0; c < in->nb_chapters; ++c) {
                const AVChapter *from = in->chapters[c];
                auto *chapter = static_cast<AVChapter *>(av_mallocz(sizeof(AVChapter)));
                if (!chapter)
                    return fail(failure(QStringLiteral("Cannot carry the chapters over"), AVERROR(ENOMEM)));
                chapter->id = from->id;
                chapter->time_base = from->time_base;
                chapter->start = from->start;
                chapter->end = from->end;
                // Owned by the joined file from here on.
                if ((err = av_dynarray_add_nofree(&raw->chapters, reinterpret_cast<int *>(&raw->nb_chapters), chapter)) < 0) {
                    av_free(chapter);
                    return fail(failure(QStringLiteral("Cannot carry the chapters over"), err));
                }
                if ((err = av_dict_copy(&chapter->metadata, from->metadata, 0)) < 0)
                    return fail(failure(QStringLiteral("Cannot carry the chapters over"), err));
            }
        }
    }
    if (std::find(made.begin(), made.end(), false) != made.end())
        return fail(QStringLiteral("A joined stream has no piece to take it from"));

    // The file: prefix makes FFmpeg treat the path as a local file.
    const QByteArray url = "file:" + QFile::encodeName(path);
    if (!(raw->oformat->flags & AVFMT_NOFILE)) {
        if ((err = avio_open2(&raw->pb, url.constData(), AVIO_FLAG_WRITE, &raw->interrupt_callback, nullptr)) < 0)
            return fail(failure(QStringLiteral("Cannot write %1").arg(path), err));
        av_freep(&raw->url);
        if (!(raw->url = av_strdup(url.constData())))
            return fail(failure(QStringLiteral("Cannot create the joined file"), AVERROR(ENOMEM)));
    }
    AVDictionary *options = nullptr;
    const AVClass *muxerClass = raw->oformat->priv_class;
    // faststart is asked for only from muxers that have a movflags option; it moves the index to
    // the front.
    if (muxerClass && av_opt_find(&muxerClass, "movflags", nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ))
        av_dict_set(&options, "movflags", "+faststart", 0);
    err = avformat_write_header(raw, &options);
    av_dict_free(&options);
    if (err < 0)
        return fail(failure(QStringLiteral("Cannot write the joined file's header"), err));

    // Opens the chain's next piece, which starts where the pieces before it ended. False
    // when the chain has no more or the piece cannot be read (error set).
    const auto openNext = [&](ChainReader &chain) -> bool {
        chain.in.reset();
        if (chain.next >= chain.pieces.size()) {
            chain.done = true;
            return false;
        }
        chain.current = chain.pieces[chain.next++];
        const PacketJoinPiece &piece = pieces[chain.current];
        if ((err = MediaProbe::openInput(piece.path, chain.in, interrupt)) < 0) {
            result.error = failure(QStringLiteral("Cannot open %1").arg(piece.path), err);
            chain.done = true;
            return false;
        }
        // A chain's clock is fixed by its first piece's first mapped stream, or AV_TIME_BASE if no
        // stream is mapped.
        if (chain.base.den == 0) {
            for (size_t s = 0; s < piece.streamMap.size() && s < chain.in->nb_streams; ++s)
                if (piece.streamMap[s] >= 0) {
                    chain.base = chain.in->streams[s]->time_base;
                    break;
                }
            if (chain.base.den == 0)
                chain.base = AV_TIME_BASE_Q;
        }
        // A chain's first piece keeps its timestamps, encoder delays and all; each piece
        // after it starts where the one before ended.
        const int64_t start = chain.in->start_time == AV_NOPTS_VALUE ? 0 : chain.in->start_time;
        // next was already advanced, so 1 means the first piece. Example: earlier pieces end at 10
        // s and this one starts at 0.02 s, giving an offset of 9.98 s, so its first packet lands
        // at 10 s.
        chain.offset = chain.next == 1 ? 0 : chain.end - av_rescale_q(start, AV_TIME_BASE_Q, chain.base);
        return true;
    };
    // The chain's next packet, moved into place and given its joined stream; false at the
    // chain's end.
    const auto readNext = [&](ChainReader &chain) -> bool {
        while (!chain.done && result.error.isEmpty()) {
            if (!chain.in && !openNext(chain))
                return false;
            AVPacket *packet = chain.pending.get();
            err = av_read_frame(chain.in.get(), packet);
            // The end of a piece closes it, and the loop opens the chain's next piece.
            if (err == AVERROR_EOF) {
                chain.in.reset();
                continue;
            }
            if (err < 0) {
                result.error = failure(QStringLiteral("Reading %1 failed").arg(pieces[chain.current].path), err);
                return false;
            }
            const std::vector<int> &map = pieces[chain.current].streamMap;
            // Streams that the map leaves out, or that lie beyond it, are dropped.
            const int target = packet->stream_index < int(map.size()) ? map[size_t(packet->stream_index)] : -1;
            if (target < 0) {
                av_packet_unref(packet);
                continue;
            }
            const AVRational from = chain.in->streams[packet->stream_index]->time_base;
            // The offset is converted into the packet's own time base before it is added.
            const int64_t shift = av_rescale_q(chain.offset, chain.base, from);
            if (packet->pts != AV_NOPTS_VALUE)
                packet->pts += shift;
            if (packet->dts != AV_NOPTS_VALUE)
                packet->dts += shift;
            const int64_t last = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            if (last != AV_NOPTS_VALUE)
                chain.end = std::max(chain.end, av_rescale_q(last + packet->duration, from, chain.base));
            av_packet_rescale_ts(packet, from, sourceBase[size_t(target)]);
            packet->stream_index = target;
            // Byte positions from the piece mean nothing in the joined file.
            packet->pos = -1;
            chain.hasPending = true;
            return true;
        }
        return false;
    };

    // Each chain gets its first packet before merging starts; a chain that cannot read one stays
    // out of the merge.
    for (auto &[id, chain] : chains)
        readNext(chain);
    while (result.error.isEmpty()) {
        ChainReader *earliest = nullptr;
        for (auto &[id, chain] : chains) {
            if (!chain.hasPending)
                continue;
            const AVPacket *p = chain.pending.get();
            const AVPacket *e = earliest ? earliest->pending.get() : nullptr;
            // Packets of different streams are compared in time, each in its own base; the
            // earliest decoding time is written first.
            if (!e || av_compare_ts(p->dts, sourceBase[size_t(p->stream_index)], e->dts, sourceBase[size_t(e->stream_index)]) < 0)
                earliest = &chain;
        }
        if (!earliest)
            break;
        AVPacket *packet = earliest->pending.get();
        const size_t target = size_t(packet->stream_index);
        // The seam between two pieces must not step back: a muxer refuses a stream whose
        // decoding times fall.
        if (packet->dts != AV_NOPTS_VALUE && lastDts[target] != AV_NOPTS_VALUE && packet->dts <= lastDts[target]) {
            packet->dts = lastDts[target] + 1;
            if (packet->pts != AV_NOPTS_VALUE && packet->pts < packet->dts)
                packet->pts = packet->dts;
        }
        if (packet->dts != AV_NOPTS_VALUE)
            lastDts[target] = packet->dts;
        const int64_t last = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (last != AV_NOPTS_VALUE)
            result.seconds = std::max(result.seconds, double(last + packet->duration) * av_q2d(sourceBase[target]));
        // The muxer may have set a different time base for the stream in write_header, so
        // timestamps are converted last.
        av_packet_rescale_ts(packet, sourceBase[target], raw->streams[target]->time_base);
        // Cleared before writing, because the write consumes the packet's contents.
        earliest->hasPending = false;
        if ((err = av_interleaved_write_frame(raw, packet)) < 0) {
            av_packet_unref(packet);
            // A write error that writeErrorName knows gets a message with the path; any other gets
            // FFmpeg's text.
            const QString writeError = writeErrorName(AVUNERROR(err));
            return fail(writeError.isEmpty() ? failure(QStringLiteral("Writing the joined file failed"), err)
                                             : QStringLiteral("Cannot write %1: %2").arg(path, writeError));
        }
        // Only the chain that was just written reads ahead; the others keep their waiting packets.
        readNext(*earliest);
    }
    // A read error stops the merge; the trailer is then not written.
    if (!result.error.isEmpty())
        return result;
    if ((err = av_write_trailer(raw)) < 0)
        return fail(failure(QStringLiteral("Finishing the joined file failed"), err));
    // Closing flushes the last buffered bytes, so a failure here means the file is incomplete.
    if (raw->pb && !(raw->oformat->flags & AVFMT_NOFILE) && (err = avio_closep(&raw->pb)) < 0)
        return fail(failure(QStringLiteral("Finishing the joined file failed"), err));
    return result;
}

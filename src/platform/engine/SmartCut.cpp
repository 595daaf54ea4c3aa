#include "platform/engine/SmartCut.h"
#include "platform/media/MediaProbe.h"

#include <algorithm>
#include <utility>
#include <limits>

extern "C" {
#include <libavutil/opt.h>
}

namespace {
// The encoded pictures stand between copied ones: they should not be told apart, and
// there are few of them, so quality comes before size.
constexpr const char *EncoderPreset = "veryfast";
constexpr double EncoderQuality = 16; // libx264's constant rate factor
} // namespace

const AVCodec *SmartCut::encoderFor(AVCodecID codec, int pixelFormat)
{
    if (codec != AV_CODEC_ID_H264)
        return nullptr;
    const AVCodec *encoder = avcodec_find_encoder_by_name("libx264");
    if (!encoder || !encoder->pix_fmts)
        return nullptr;
    for (const AVPixelFormat *f = encoder->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
        if (*f == pixelFormat)
            return encoder;
    return nullptr;
}

SmartCut::SmartCut(AVStream *in, int threads, Emit out) : m_in(in), m_threads(threads), m_emit(std::move(out))
{
}

SmartCut::~SmartCut() = default;

int SmartCut::open()
{
    int err = MediaProbe::openDecoder(m_in, m_decoder, m_threads);
    if (err < 0)
        return err;
    if (!m_frame)
        return AVERROR(ENOMEM);
    // Length-prefixed units (as MP4 and Matroska keep them) hold their parameter sets apart
    // from the pictures. Encoded pictures bring their own, so the copied ones after them
    // need the source's again: the filter puts them before every keyframe, and the stream
    // is then written in start codes, which the muxers turn back into their own form.
    const AVCodecParameters *par = m_in->codecpar;
    if (par->extradata_size < 7 || par->extradata[0] != 1)
        return 0;
    const AVBitStreamFilter *filter = av_bsf_get_by_name("h264_mp4toannexb");
    if (!filter)
        return AVERROR_BSF_NOT_FOUND;
    AVBSFContext *raw = nullptr;
    if ((err = av_bsf_alloc(filter, &raw)) < 0)
        return err;
    m_headers.reset(raw);
    if ((err = avcodec_parameters_copy(raw->par_in, par)) < 0)
        return err;
    raw->time_base_in = m_in->time_base;
    return av_bsf_init(raw);
}

const AVCodecParameters *SmartCut::parameters() const
{
    return m_headers ? m_headers->par_out : m_in->codecpar;
}

int64_t SmartCut::timeOf(const AVPacket *packet)
{
    return packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
}

bool SmartCut::inRange(int64_t pts) const
{
    return pts != AV_NOPTS_VALUE && pts >= m_start && (m_end == AV_NOPTS_VALUE || pts < m_end);
}

int SmartCut::feed(AVPacket *packet)
{
    av::PacketPtr held = av::makePacket();
    if (!held)
        return AVERROR(ENOMEM);
    av_packet_move_ref(held.get(), packet);
    const int64_t time = timeOf(held.get());
    const bool key = held->flags & AV_PKT_FLAG_KEY;
    int err = 0;
    switch (m_state) {
    case State::Head:
        if (!key || time == AV_NOPTS_VALUE || time < m_start)
            return decode(held.get(), m_start);
        // The first keyframe inside the range: the pictures before it are encoded again,
        // given decoding times that lead into the copied ones'.
        if ((err = drainDecoder(m_start)) < 0 || (err = endEncoding(held->dts != AV_NOPTS_VALUE ? time - held->dts : 0)) < 0)
            return err;
        if (m_end != AV_NOPTS_VALUE && time >= m_end) {
            m_state = State::Done;
            return 0;
        }
        m_state = State::Copy;
        m_firstKey = time;
        m_group.push_back(std::move(held));
        return 0;
    case State::Copy:
        // Pictures shown before the first copied keyframe but sent after it lean on the
        // group before, which was not copied; they were encoded again with the start.
        if (time != AV_NOPTS_VALUE && time < m_firstKey)
            return 0;
        if (!key) {
            m_group.push_back(std::move(held));
            return 0;
        }
        if (m_end == AV_NOPTS_VALUE || time <= m_end) {
            if ((err = copyGroup()) < 0)
                return err;
            if (time == m_end) {
                m_state = State::Done;
                return 0;
            }
            m_group.push_back(std::move(held));
            return 0;
        }
        m_state = State::Done;
        return cutLastGroup();
    case State::Done:
        break;
    }
    return 0;
}

int SmartCut::finish()
{
    int err = 0;
    if (m_state == State::Head) {
        // No keyframe inside the range: every picture of it is encoded again.
        if ((err = drainDecoder(m_start)) >= 0)
            err = endEncoding(0);
    } else if (m_state == State::Copy) {
        err = cutLastGroup();
    }
    m_state = State::Done;
    return err;
}

// Decodes a packet; the pictures at or after from, and before the range's end, are encoded.
int SmartCut::decode(const AVPacket *packet, int64_t from)
{
    int err = avcodec_send_packet(m_decoder.get(), packet);
    // A damaged packet costs its picture, as in a conversion.
    if (err < 0 && err != AVERROR_INVALIDDATA)
        return err;
    while ((err = avcodec_receive_frame(m_decoder.get(), m_frame.get())) >= 0 || err == AVERROR_INVALIDDATA) {
        if (err < 0)
            continue;
        m_frame->pts = m_frame->best_effort_timestamp;
        if (m_frame->pts >= from && inRange(m_frame->pts))
            err = encode(m_frame.get());
        av_frame_unref(m_frame.get());
        if (err < 0)
            return err;
    }
    return err == AVERROR(EAGAIN) || err == AVERROR_EOF ? 0 : err;
}

// Gives out the pictures the decoder still holds; it is then ready for a new start.
int SmartCut::drainDecoder(int64_t from)
{
    const int err = decode(nullptr, from);
    avcodec_flush_buffers(m_decoder.get());
    return err;
}

int SmartCut::encode(AVFrame *frame)
{
    int err = 0;
    if (!m_encoder) {
        const AVCodecParameters *par = m_in->codecpar;
        const AVCodec *codec = encoderFor(par->codec_id, par->format);
        if (!codec)
            return AVERROR_ENCODER_NOT_FOUND;
        m_encoder.reset(avcodec_alloc_context3(codec));
        AVCodecContext *enc = m_encoder.get();
        if (!enc)
            return AVERROR(ENOMEM);
        enc->width = frame->width;
        enc->height = frame->height;
        enc->pix_fmt = AVPixelFormat(frame->format);
        enc->sample_aspect_ratio = frame->sample_aspect_ratio.num ? frame->sample_aspect_ratio : par->sample_aspect_ratio;
        enc->time_base = m_in->time_base;
        enc->framerate = m_in->avg_frame_rate.num ? m_in->avg_frame_rate : m_in->r_frame_rate;
        enc->color_range = par->color_range;
        enc->color_primaries = par->color_primaries;
        enc->color_trc = par->color_trc;
        enc->colorspace = par->color_space;
        enc->chroma_sample_location = par->chroma_location;
        // The encoder picks its profile from ours; a constrained baseline is a baseline
        // that leaves out what the encoder leaves out anyway.
        enc->profile = par->profile & ~FF_PROFILE_H264_CONSTRAINED;
        enc->level = par->level;
        // Without pictures that wait for later ones, every encoded packet is decoded when
        // it is shown, and the times fit between the copied packets' without reordering.
        enc->max_b_frames = 0;
        enc->thread_count = m_threads;
        // No global header: each keyframe carries its parameter sets, so the decoder
        // takes the encoded pictures' and, before the next copied keyframe, the source's.
        if ((err = av_opt_set(enc->priv_data, "preset", EncoderPreset, 0)) < 0
            || (err = av_opt_set_double(enc->priv_data, "crf", EncoderQuality, 0)) < 0
            || (err = avcodec_open2(enc, codec, nullptr)) < 0)
            return err;
    }
    AVCodecContext *enc = m_encoder.get();
    if (frame) {
        // The source's picture types are the source encoder's choices, not this one's.
        frame->pict_type = AV_PICTURE_TYPE_NONE;
        ++m_encoded;
    }
    if ((err = avcodec_send_frame(enc, frame)) < 0)
        return err;
    while (true) {
        av::PacketPtr packet = av::makePacket();
        if (!packet)
            return AVERROR(ENOMEM);
        err = avcodec_receive_packet(enc, packet.get());
        if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
            return 0;
        if (err < 0)
            return err;
        m_pending.push_back(std::move(packet));
    }
}

// Flushes the encoder and gives out its packets. keyOffset: how far the decoding times of
// the copied packets that follow run behind their showing times; the encoded ones run as
// far behind, so the decoding times keep rising across the seam.
int SmartCut::endEncoding(int64_t keyOffset)
{
    if (!m_encoder)
        return 0;
    int err = encode(nullptr);
    m_encoder.reset(); // a flushed encoder takes no more pictures; the next part opens its own
    if (err < 0)
        return err;
    std::vector<av::PacketPtr> pending = std::move(m_pending);
    m_pending.clear();
    for (av::PacketPtr &packet : pending) {
        int64_t dts = packet->pts - keyOffset;
        if (m_lastDts != AV_NOPTS_VALUE && dts <= m_lastDts)
            dts = std::min(m_lastDts + 1, packet->pts);
        packet->dts = dts;
        m_lastDts = dts;
        if (!m_emit(std::move(packet)))
            return AVERROR_EXIT;
    }
    return 0;
}

int SmartCut::copy(av::PacketPtr packet)
{
    ++m_copied;
    if (m_headers) {
        int err = av_bsf_send_packet(m_headers.get(), packet.get());
        if (err < 0 || (err = av_bsf_receive_packet(m_headers.get(), packet.get())) < 0)
            return err;
    }
    if (packet->dts != AV_NOPTS_VALUE)
        m_lastDts = packet->dts;
    return m_emit(std::move(packet)) ? 0 : AVERROR_EXIT;
}

int SmartCut::copyGroup()
{
    std::vector<av::PacketPtr> group = std::move(m_group);
    m_group.clear();
    for (av::PacketPtr &packet : group)
        if (const int err = copy(std::move(packet)); err < 0)
            return err;
    return 0;
}

// The group the range ends in. Its packets are copied as far as they show only pictures
// before the end and only pictures that come before every one not copied, so that none
// copied waits for one left out; the pictures from there to the end are encoded again.
int SmartCut::cutLastGroup()
{
    if (m_end == AV_NOPTS_VALUE || m_group.empty())
        return copyGroup();
    const size_t n = m_group.size();
    std::vector<int64_t> laterLeast(n + 1, std::numeric_limits<int64_t>::max());
    for (size_t i = n; i-- > 0;)
        laterLeast[i] = std::min(laterLeast[i + 1], timeOf(m_group[i].get()));
    size_t copied = 0;
    int64_t latest = std::numeric_limits<int64_t>::min();
    for (size_t i = 0; i < n; ++i) {
        latest = std::max(latest, timeOf(m_group[i].get()));
        if (latest >= m_end)
            break;
        if (latest < laterLeast[i + 1])
            copied = i + 1;
    }
    const int64_t from = copied < n ? laterLeast[copied] : m_end;
    std::vector<av::PacketPtr> group = std::move(m_group);
    m_group.clear();
    const int64_t keyOffset = group[0]->dts != AV_NOPTS_VALUE ? timeOf(group[0].get()) - group[0]->dts : 0;
    // The pictures past the copied ones are decoded from the keyframe on, up to the last
    // packet shown before the end: what they lean on comes before them in decoding order.
    size_t decoded = 0;
    for (size_t i = 0; i < n && from < m_end; ++i)
        if (timeOf(group[i].get()) < m_end)
            decoded = i + 1;
    int err = 0;
    for (size_t i = 0; i < n && err >= 0; ++i) {
        if (i < decoded && (err = decode(group[i].get(), from)) < 0)
            break;
        if (i < copied)
            err = copy(std::move(group[i]));
    }
    if (err >= 0 && from < m_end && (err = drainDecoder(from)) >= 0)
        err = endEncoding(keyOffset);
    return err;
}

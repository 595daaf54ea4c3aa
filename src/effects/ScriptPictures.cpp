/*
 * Decodes the best video stream of a file one frame at a time and converts each picture to packed
 * 32-bit RGB at the stream's size. open must succeed before next gives anything: it sets up the
 * input, decoder, stream index, size and frame duration that next uses. next keeps the packet,
 * frame and scaler between calls.
 */
#include "effects/ScriptPictures.h"

extern "C" {
#include <libswscale/swscale.h>
}

// The open interrupt reads m_never, which nothing here sets, so opening is not cut short.
ScriptPictures::ScriptPictures() : m_interrupt{&m_never} {}

ScriptPictures::~ScriptPictures() { sws_freeContext(m_scale); }

bool ScriptPictures::open(const QString &path, QString &reason)
{
    int err = MediaProbe::openInput(path, m_in, m_interrupt, &reason);
    if (err >= 0 && (m_stream = MediaProbe::bestVideoStream(m_in.get())) < 0)
        err = AVERROR_STREAM_NOT_FOUND;
    const AVCodec *codec = nullptr;
    if (err >= 0) {
        AVStream *st = m_in->streams[m_stream];
        codec = avcodec_find_decoder(st->codecpar->codec_id);
        m_decoder.reset(codec ? avcodec_alloc_context3(codec) : nullptr);
        err = !m_decoder ? AVERROR_DECODER_NOT_FOUND : avcodec_parameters_to_context(m_decoder.get(), st->codecpar);
        if (err >= 0)
            err = avcodec_open2(m_decoder.get(), codec, nullptr);
        // At 25 frames per second a frame lasts 1/25 = 0.04 s. A rate that is not positive keeps
        // the 0.04 default.
        const AVRational rate = av_guess_frame_rate(m_in.get(), st, nullptr);
        if (rate.num > 0 && rate.den > 0)
            m_frameSeconds = av_q2d(av_inv_q(rate));
        m_width = st->codecpar->width;
        m_height = st->codecpar->height;
    }
    if (err < 0 && reason.isEmpty())
        reason = MediaProbe::errorText(err);
    return err >= 0;
}

bool ScriptPictures::next(QByteArray &rgb)
{
    while (m_decoder) {
        int err = avcodec_receive_frame(m_decoder.get(), m_frame.get());
        if (err >= 0) {
            const AVFrame *f = m_frame.get();
            // The scaler is reused while the frame's size and format stay the same. Every frame is
            // scaled to the size open read: 640 × 480 gives 1,228,800 bytes with rows of 2,560
            // bytes.
            m_scale = sws_getCachedContext(m_scale, f->width, f->height, AVPixelFormat(f->format), m_width, m_height,
                                           AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
            rgb.resize(qsizetype(m_width) * m_height * 4);
            uint8_t *planes[4] = {reinterpret_cast<uint8_t *>(rgb.data()), nullptr, nullptr, nullptr};
            int strides[4] = {m_width * 4, 0, 0, 0};
            const bool scaled = m_scale && sws_scale(m_scale, f->data, f->linesize, 0, f->height, planes, strides) > 0;
            av_frame_unref(m_frame.get());
            return scaled;
        }
        // EAGAIN means the decoder wants more input. At the end of the input a null packet drains
        // it; after draining it reports end of stream, which ends the loop.
        if (err != AVERROR(EAGAIN) || m_draining)
            return false;
        err = av_read_frame(m_in.get(), m_packet.get());
        if (err < 0) {
            m_draining = true;
            avcodec_send_packet(m_decoder.get(), nullptr);
            continue;
        }
        // Packets of other streams are dropped unread.
        if (m_packet->stream_index == m_stream)
            avcodec_send_packet(m_decoder.get(), m_packet.get());
        av_packet_unref(m_packet.get());
    }
    return false;
}

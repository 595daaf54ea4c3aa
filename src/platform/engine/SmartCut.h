#pragma once
// A copied video stream cut on the asked pictures rather than on its keyframes. Between the
// range's start and the first keyframe inside it, and between the last keyframe and the
// range's end where the pictures left depend on ones past it, the pictures are decoded and
// encoded again with the source's codec and parameters; every group of pictures in between
// is copied packet for packet.
#include "platform/media/AvPtr.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
}

class SmartCut {
public:
    // Takes one packet for the output, its times still in the source stream's time base;
    // false stops the cut.
    using Emit = std::function<bool(av::PacketPtr packet)>;

    // The encoder that can continue this stream seamlessly, or none: the encoded pictures
    // must decode as one stream with the copied ones, so only codecs whose parameter sets
    // can be sent again in the stream qualify (H.264 through libx264), in a pixel format
    // that encoder takes.
    static const AVCodec *encoderFor(AVCodecID codec, int pixelFormat);

    // threads: the codecs' share of the cores.
    SmartCut(AVStream *in, int threads, Emit out);
    ~SmartCut();
    SmartCut(const SmartCut &) = delete;
    SmartCut &operator=(const SmartCut &) = delete;

    int open(); // an AVERROR on failure
    // The range in the stream's time base, the end excluded (AV_NOPTS_VALUE: to the end of
    // the stream). Before the first packet.
    void setRange(int64_t startPts, int64_t endPts)
    {
        m_start = startPts;
        m_end = endPts;
    }
    // What the output stream declares: the source's, with its parameter sets in the stream's
    // own form so that they can be repeated before every copied keyframe.
    const AVCodecParameters *parameters() const;
    // Every packet of the stream as read, from the seek point on; takes its reference.
    int feed(AVPacket *packet);
    // After the last packet: what is held is cut and given out.
    int finish();

    int64_t copiedPictures() const { return m_copied; }
    int64_t encodedPictures() const { return m_encoded; }

private:
    enum class State { Head, Copy, Done };
    static int64_t timeOf(const AVPacket *packet);
    bool inRange(int64_t pts) const;
    int decode(const AVPacket *packet, int64_t from);
    int drainDecoder(int64_t from);
    int encode(AVFrame *frame);
    int endEncoding(int64_t keyOffset);
    int copy(av::PacketPtr packet);
    int copyGroup();
    int cutLastGroup();

    AVStream *m_in;
    int64_t m_start = 0, m_end = AV_NOPTS_VALUE;
    int m_threads;
    Emit m_emit;
    State m_state = State::Head;
    av::CodecPtr m_decoder, m_encoder;
    struct BsfDeleter {
        void operator()(AVBSFContext *c) const { av_bsf_free(&c); }
    };
    std::unique_ptr<AVBSFContext, BsfDeleter> m_headers; // repeats the parameter sets; none for streams that carry them
    av::FramePtr m_frame = av::makeFrame();
    std::vector<av::PacketPtr> m_group;   // the group of pictures being read, in decoding order
    std::vector<av::PacketPtr> m_pending; // encoded, waiting for their decoding times
    int64_t m_firstKey = AV_NOPTS_VALUE;  // the first copied keyframe's time
    int64_t m_lastDts = AV_NOPTS_VALUE;
    int64_t m_copied = 0, m_encoded = 0;
};

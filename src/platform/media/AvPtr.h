/*
 * Wraps each FFmpeg object in a unique_ptr whose deleter calls the matching free function, and
 * wraps option dictionaries and channel layouts in non-copyable classes that release them in their
 * destructors. An input opened over callbacks is torn down by its deleter together with the
 * CustomInput behind it.
 */
#pragma once
// Owning handles for FFmpeg objects, so that every early return frees what was made.
#include <memory>
#include <string>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
}

namespace av {

// What feeds an input read through callbacks (a rendered script); the input owns it.
struct CustomInput {
    // Virtual so that deleting through this base, as InputDeleter does, runs the derived
    // destructor.
    virtual ~CustomInput() = default;
};

struct InputDeleter {
    void operator()(AVFormatContext *c) const
    {
        // Read before closing: avformat_close_input frees the context, and with custom I/O it
        // leaves the AVIOContext to the caller.
        AVIOContext *pb = c && (c->flags & AVFMT_FLAG_CUSTOM_IO) ? c->pb : nullptr;
        avformat_close_input(&c);
        if (pb) {
            // The opaque pointer is taken to be the CustomInput the input owns; the buffer is
            // freed through pb because the AVIO layer may have replaced the one first handed to
            // it.
            delete static_cast<CustomInput *>(pb->opaque);
            av_freep(&pb->buffer);
            avio_context_free(&pb);
        }
    }
};
struct OutputDeleter {
    void operator()(AVFormatContext *c) const
    {
        // Formats flagged AVFMT_NOFILE never had a pb opened, so only the others close one.
        if (c && !(c->oformat->flags & AVFMT_NOFILE))
            avio_closep(&c->pb);
        avformat_free_context(c);
    }
};
struct CodecDeleter {
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct GraphDeleter {
    void operator()(AVFilterGraph *g) const { avfilter_graph_free(&g); }
};
struct FrameDeleter {
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};

using InputPtr = std::unique_ptr<AVFormatContext, InputDeleter>;
using OutputPtr = std::unique_ptr<AVFormatContext, OutputDeleter>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecDeleter>;
using GraphPtr = std::unique_ptr<AVFilterGraph, GraphDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

inline FramePtr makeFrame() { return FramePtr(av_frame_alloc()); }
inline PacketPtr makePacket() { return PacketPtr(av_packet_alloc()); }

// An option dictionary; libavutil reallocates it on every set, so it is held by address.
class Dictionary {
public:
    Dictionary() = default;
    ~Dictionary() { av_dict_free(&m_dict); }
    Dictionary(const Dictionary &) = delete;
    Dictionary &operator=(const Dictionary &) = delete;
    int set(const char *key, const char *value) { return av_dict_set(&m_dict, key, value, 0); }
    AVDictionary **address() { return &m_dict; }
private:
    AVDictionary *m_dict = nullptr;
};

inline std::string layoutName(const AVChannelLayout &layout)
{
    // Zeroed so that a failed describe yields an empty name; longer descriptions are cut to 127
    // characters.
    char text[128] = {};
    av_channel_layout_describe(&layout, text, sizeof text);
    return text;
}

// A channel layout; a custom order owns a map that must be released.
class ChannelLayout {
public:
    ChannelLayout() = default;
    ~ChannelLayout() { av_channel_layout_uninit(&m_layout); }
    // The source is zeroed so that its destructor has nothing left to release.
    ChannelLayout(ChannelLayout &&other) noexcept : m_layout(other.m_layout) { other.m_layout = {}; }
    ChannelLayout &operator=(ChannelLayout &&other) noexcept
    {
        // Swapping hands the old layout to other, whose destructor releases it.
        std::swap(m_layout, other.m_layout);
        return *this;
    }
    ChannelLayout(const ChannelLayout &) = delete;
    ChannelLayout &operator=(const ChannelLayout &) = delete;
    int copyFrom(const AVChannelLayout &from) { return av_channel_layout_copy(&m_layout, &from); }
    // Uninit first releases any custom map before the default layout overwrites it; for 2 channels
    // the default is stereo.
    void setDefault(int channels) { av_channel_layout_uninit(&m_layout); av_channel_layout_default(&m_layout, channels); }
    const AVChannelLayout &get() const { return m_layout; }
    int channels() const { return m_layout.nb_channels; }
    std::string name() const { return layoutName(m_layout); }
private:
    AVChannelLayout m_layout{};
};

} // namespace av

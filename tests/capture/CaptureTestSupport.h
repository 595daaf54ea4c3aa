#pragma once
// Reading capture files back: how long each stream of a file runs.
#include <QFile>
#include <QString>
#include <csignal>
#include <sys/resource.h>

extern "C" {
#include <libavformat/avformat.h>
}

namespace capturetest {

// A full disk, as far as this process can tell: while it lives, no file grows past
// the given size; writes beyond fail (EFBIG) instead of raising SIGXFSZ.
class DiskFullAt {
public:
    explicit DiskFullAt(rlim_t bytes)
    {
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~DiskFullAt()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_signal);
    }
    DiskFullAt(const DiskFullAt &) = delete;
    DiskFullAt &operator=(const DiskFullAt &) = delete;

private:
    rlimit m_old{};
    void (*m_signal)(int) = SIG_DFL;
};

struct StreamLengths {
    bool ok = false;
    double video = 0, audio = 0; // seconds up to the end of the last packet
    QString videoCodec, audioCodec;
    int width = 0, height = 0;
    double fps = 0;
};

inline StreamLengths streamLengths(const QString &path)
{
    StreamLengths s;
    AVFormatContext *ctx = nullptr;
    if (avformat_open_input(&ctx, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return s;
    if (avformat_find_stream_info(ctx, nullptr) >= 0) {
        s.ok = true;
        for (unsigned i = 0; i < ctx->nb_streams; ++i) {
            const AVStream *st = ctx->streams[i];
            const QString name = QString::fromLatin1(avcodec_get_name(st->codecpar->codec_id));
            if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
                s.videoCodec = name;
                s.width = st->codecpar->width;
                s.height = st->codecpar->height;
                s.fps = av_q2d(st->avg_frame_rate.num ? st->avg_frame_rate : st->r_frame_rate);
            } else if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
                s.audioCodec = name;
            }
        }
        AVPacket *packet = av_packet_alloc();
        while (av_read_frame(ctx, packet) >= 0) {
            const AVStream *st = ctx->streams[packet->stream_index];
            const qint64 start = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            const double end = double(start + packet->duration) * av_q2d(st->time_base);
            double &length = st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO ? s.video : s.audio;
            length = qMax(length, end);
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
    }
    avformat_close_input(&ctx);
    return s;
}

}

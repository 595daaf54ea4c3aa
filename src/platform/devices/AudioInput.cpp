/*
 * Opens a capture device through libavformat, decodes its audio stream and resamples it with
 * libswresample into interleaved unsigned 8-bit or signed 16-bit PCM at the requested rate and
 * channel count. open must succeed before read, because it sets up the input, stream index,
 * decoder and resampler that read uses on each packet. peak measures a block that has already been
 * converted.
 */
#include "platform/devices/AudioInput.h"
#include <cmath>

extern "C" {
#include <libavdevice/avdevice.h>
#include <libswresample/swresample.h>
}

QString avErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

int openDevice(const CaptureDevice &device, const QString &url, av::Dictionary &options, av::InputPtr &input)
{
    // Devices must be registered before their input formats can be found by name.
    avdevice_register_all();
    const AVInputFormat *format = av_find_input_format(device.format.toLatin1().constData());
    if (!format)
        return AVERROR_DEMUXER_NOT_FOUND;
    AVFormatContext *ctx = nullptr;
    // avformat_open_input takes the dictionary's address so it can consume the options it uses,
    // leaving only unused ones behind.
    const int rc = avformat_open_input(&ctx, url.toUtf8().constData(), format, options.address());
    if (rc < 0)
        return rc;
    // The context is handed to input before the stream probe, so it is freed even when probing
    // fails.
    input.reset(ctx);
    return avformat_find_stream_info(ctx, nullptr) < 0 ? AVERROR_INVALIDDATA : 0;
}

AudioInput::~AudioInput() { swr_free(&m_swr); }

int AudioInput::open(const CaptureDevice &device, int bitsPerSample, int sampleRate, int channels)
{
    m_bits = bitsPerSample;
    m_rate = sampleRate;
    m_channels = channels;
    av::Dictionary options;
    // Rate and channels are requested of real devices only; either way, the resampler converts
    // whatever arrives.
    if (!device.isVirtual) {
        options.set("sample_rate", QByteArray::number(sampleRate).constData());
        options.set("channels", QByteArray::number(channels).constData());
    }
    int rc = openDevice(device, device.url, options, m_input);
    if (rc < 0)
        return rc;
    m_stream = av_find_best_stream(m_input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (m_stream < 0)
        return m_stream;
    const AVCodecParameters *par = m_input->streams[m_stream]->codecpar;
    const AVCodec *codec = avcodec_find_decoder(par->codec_id);
    if (!codec)
        return AVERROR_DECODER_NOT_FOUND;
    m_decoder.reset(avcodec_alloc_context3(codec));
    if ((rc = avcodec_parameters_to_context(m_decoder.get(), par)) < 0 || (rc = avcodec_open2(m_decoder.get(), codec, nullptr)) < 0)
        return rc;
    AVChannelLayout outLayout{};
    av_channel_layout_default(&outLayout, channels);
    // Any bit depth other than 8 produces signed 16-bit output.
    rc = swr_alloc_set_opts2(&m_swr, &outLayout, bitsPerSample == 8 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16, sampleRate,
                             &m_decoder->ch_layout, m_decoder->sample_fmt, m_decoder->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&outLayout);
    return rc < 0 ? rc : swr_init(m_swr);
}

int AudioInput::read(QByteArray &pcm)
{
    const av::PacketPtr packet = av::makePacket();
    const av::FramePtr frame = av::makeFrame();
    for (;;) {
        int rc = av_read_frame(m_input.get(), packet.get());
        // EAGAIN means no packet is ready yet, so reading tries again.
        if (rc == AVERROR(EAGAIN))
            continue;
        if (rc < 0)
            return rc;
        // Packets from other streams are dropped.
        if (packet->stream_index != m_stream) {
            av_packet_unref(packet.get());
            continue;
        }
        rc = avcodec_send_packet(m_decoder.get(), packet.get());
        av_packet_unref(packet.get());
        if (rc < 0)
            return rc;
        bool got = false;
        while (avcodec_receive_frame(m_decoder.get(), frame.get()) == 0) {
            // Grows pcm by the resampler's upper bound of output samples, then trims it to what
            // was made. For 16-bit stereo a sample is 4 bytes, so room 1024 reserves 4096 bytes
            // and 1000 made leaves 4000; a negative result trims the addition away.
            const int room = swr_get_out_samples(m_swr, frame->nb_samples);
            const int bytesPerSample = m_bits / 8 * m_channels;
            const qsizetype at = pcm.size();
            pcm.resize(at + qsizetype(room) * bytesPerSample);
            uint8_t *out = reinterpret_cast<uint8_t *>(pcm.data() + at);
            const int made = swr_convert(m_swr, &out, room, const_cast<const uint8_t **>(frame->extended_data),
                                         frame->nb_samples);
            pcm.resize(at + qsizetype(qMax(made, 0)) * bytesPerSample);
            av_frame_unref(frame.get());
            got = true;
        }
        // Returns once a packet yields at least one frame. A packet the decoder buffers without
        // output makes the loop read another.
        if (got)
            return 0;
    }
}

double AudioInput::peak(const QByteArray &pcm, int bitsPerSample)
{
    int loudest = 0;
    if (bitsPerSample == 8) {
        for (const char c : pcm)
            loudest = qMax(loudest, std::abs(int(static_cast<unsigned char>(c)) - 128) * 256);
    } else {
        const auto *s = reinterpret_cast<const qint16 *>(pcm.constData());
        // A trailing odd byte is ignored.
        for (qsizetype i = 0; i < pcm.size() / 2; ++i)
            loudest = qMax(loudest, std::abs(int(s[i])));
    }
    return qMin(1.0, loudest / 32768.0);
}

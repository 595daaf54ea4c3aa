/*
 * Implements CameraDevice on libavdevice. Connect opens the chosen camera into a CameraInput and
 * starts m_reader running readCamera. readCamera decodes every packet, passes each picture to the
 * current CaptureRecording and converts it to BGRA for the preview. StartCapture opens an optional
 * AudioInput and a CaptureRecording, publishes the recording under m_recordingLock and, with
 * sound, runs m_soundReader feeding addSound. Both threads hand StopCapture and onSourceFailed
 * back through Worker::post instead of calling them directly. The shared_ptr lets a thread keep
 * using a recording that StopCapture has already unpublished.
 */
#include "platform/devices/FFmpegCameraDevice.h"
#include "platform/devices/AudioInput.h"
#include <atomic>
#include <chrono>
#include <thread>

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {
using Clock = std::chrono::steady_clock;

// Lets unique_ptr free scaler contexts with sws_freeContext.
struct SwsDeleter {
    void operator()(SwsContext *c) const { sws_freeContext(c); }
};
using SwsPtr = std::unique_ptr<SwsContext, SwsDeleter>;

// Converts decoded pictures into another pixel format, keeping the size.
class Converter {
public:
    // The scaler and output frame are rebuilt only when the input size or pixel format changes;
    // otherwise the same buffer is reused. The returned frame therefore belongs to the Converter
    // and is overwritten by the next call. A scaler or buffer that cannot be made gives nullptr.
    AVFrame *convert(const AVFrame *in, AVPixelFormat format)
    {
        if (!m_out || m_out->width != in->width || m_out->height != in->height || m_in != in->format) {
            m_sws.reset(sws_getContext(in->width, in->height, AVPixelFormat(in->format), in->width, in->height, format,
                                       SWS_BILINEAR, nullptr, nullptr, nullptr));
            m_out = av::makeFrame();
            m_out->width = in->width;
            m_out->height = in->height;
            m_out->format = format;
            m_in = in->format;
            if (!m_sws || av_frame_get_buffer(m_out.get(), 0) < 0)
                return nullptr;
        }
        // The encoder may still reference this buffer from an earlier picture. Making it writable
        // first keeps the scaler from overwriting data the encoder holds.
        if (av_frame_make_writable(m_out.get()) < 0)
            return nullptr;
        sws_scale(m_sws.get(), in->data, in->linesize, 0, in->height, m_out->data, m_out->linesize);
        return m_out.get();
    }
    // The picture converted last, or nullptr.
    AVFrame *last() const { return m_out && m_out->data[0] ? m_out.get() : nullptr; }
private:
    SwsPtr m_sws;
    av::FramePtr m_out;
    // -1 matches no decoded picture's format, so the first call always builds the scaler.
    int m_in = -1;
};
}

// The opened camera: demuxer and decoder.
class CameraInput {
public:
    // Returns 0 or a negative AVERROR. For lavfi, the url placeholders take the chosen mode, or
    // 640x480 at 15 when none is set. For v4l2, size and rate are passed as options only when a
    // mode is set, while the channel is always passed.
    int open(const CaptureDevice &camera, const CaptureSettings &settings)
    {
        av::Dictionary options;
        QString url = camera.url;
        VideoMode mode = settings.mode;
        if (camera.format == QLatin1String("lavfi")) {
            if (mode.width == 0)
                mode = {640, 480, 15};
            url = url.arg(mode.width).arg(mode.height).arg(mode.fps);
        } else if (camera.format == QLatin1String("v4l2")) {
            if (mode.width > 0) {
                options.set("video_size", QStringLiteral("%1x%2").arg(mode.width).arg(mode.height).toLatin1().constData());
                options.set("framerate", QByteArray::number(mode.fps).constData());
            }
            options.set("channel", QByteArray::number(settings.input).constData());
        }
        int rc = openDevice(camera, url, options, input);
        if (rc < 0)
            return rc;
        // The index of the best video stream; a negative error is returned as is.
        stream = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (stream < 0)
            return stream;
        const AVStream *s = input->streams[stream];
        const AVCodec *codec = avcodec_find_decoder(s->codecpar->codec_id);
        if (!codec)
            return AVERROR_DECODER_NOT_FOUND;
        decoder.reset(avcodec_alloc_context3(codec));
        if ((rc = avcodec_parameters_to_context(decoder.get(), s->codecpar)) < 0
            || (rc = avcodec_open2(decoder.get(), codec, nullptr)) < 0)
            return rc;
        // avg_frame_rate is preferred, with r_frame_rate as the fallback. The result is rounded
        // and clamped to 1..120, or 15 when unknown: 30000/1001 gives 29.97, which becomes 30.
        const AVRational rate = s->avg_frame_rate.num > 0 ? s->avg_frame_rate : s->r_frame_rate;
        fps = rate.num > 0 && rate.den > 0 ? qBound(1, qRound(av_q2d(rate)), 120) : 15;
        return 0;
    }
    av::InputPtr input;
    av::CodecPtr decoder;
    int stream = -1;
    int fps = 15;
};

// One AVI file being written: MJPEG or MPEG-4 pictures placed by the capture clock (the
// time since the capture began), PCM sound placed by its sample count and held to the
// same clock. A sound device can deliver more or less than the clock says: samples it
// had buffered before the start, samples lost to an overrun, a reading thread starved
// on a loaded machine, a source that falls behind its pace. Counting samples alone
// lets those errors add up until sound and pictures run seconds apart, so a block
// that ends too far from the clock is cut or preceded by silence, and at the end the
// shorter track is completed.
class CaptureRecording {
public:
    // A recording that is dropped without finish() still ends as a closed file.
    ~CaptureRecording() { finish(); }

    // Returns an empty string on success, else a message. On any failure m_open stays false, so
    // addPicture, addSound and finish do nothing.
    QString open(const QString &path, const CaptureSettings &s, int width, int height, int fps, bool audio, int limit)
    {
        m_fps = fps;
        m_rate = s.audioRate;
        m_channels = s.audioChannels;
        AVFormatContext *ctx = nullptr;
        if (avformat_alloc_output_context2(&ctx, nullptr, "avi", path.toUtf8().constData()) < 0)
            return QStringLiteral("The AVI writer is missing.");
        m_output.reset(ctx);
        const bool mjpeg = s.codec == CaptureSettings::Codec::Mjpeg;
        const AVCodec *codec = avcodec_find_encoder(mjpeg ? AV_CODEC_ID_MJPEG : AV_CODEC_ID_MPEG4);
        if (!codec)
            return QStringLiteral("The video encoder is missing.");
        m_encoder.reset(avcodec_alloc_context3(codec));
        AVCodecContext *e = m_encoder.get();
        e->width = width;
        e->height = height;
        // A time base of 1/fps makes each pts a frame count.
        e->time_base = {1, fps};
        e->framerate = {fps, 1};
        e->pix_fmt = mjpeg ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
        e->flags |= AV_CODEC_FLAG_QSCALE;
        // A fixed quantiser: QSCALE uses global_quality as a lambda, with the quality clamped to
        // 2..31.
        e->global_quality = FF_QP2LAMBDA * qBound(2, s.quality, 31);
        e->gop_size = fps * 2;
        if (ctx->oformat->flags & AVFMT_GLOBALHEADER)
            e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(e, codec, nullptr) < 0)
            return QStringLiteral("The video encoder cannot start.");
        m_video = avformat_new_stream(ctx, nullptr);
        avcodec_parameters_from_context(m_video->codecpar, e);
        m_video->time_base = e->time_base;
        if (audio) {
            m_audio = avformat_new_stream(ctx, nullptr);
            AVCodecParameters *p = m_audio->codecpar;
            p->codec_type = AVMEDIA_TYPE_AUDIO;
            p->codec_id = AV_CODEC_ID_PCM_S16LE;
            p->sample_rate = m_rate;
            av_channel_layout_default(&p->ch_layout, m_channels);
            p->bits_per_coded_sample = 16;
            // The bytes in one sample frame: 2 per channel, 4 for stereo. At 44100 Hz stereo the
            // bit rate is 44100×16×2 = 1,411,200.
            p->block_align = 2 * m_channels;
            p->bit_rate = qint64(m_rate) * 16 * m_channels;
            // A time base of 1/rate makes each audio pts a sample count.
            m_audio->time_base = {1, m_rate};
        }
        int rc = avio_open(&ctx->pb, path.toUtf8().constData(), AVIO_FLAG_WRITE);
        if (rc < 0)
            return QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + avErrorText(rc);
        if ((rc = avformat_write_header(ctx, nullptr)) < 0)
            return QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + avErrorText(rc);
        m_open = true;
        // The limit is converted to frames and samples: 10 s is 250 frames at 25 fps and 441000
        // samples at 44100 Hz. -1 means no limit.
        m_videoEnd = limit > 0 ? qint64(limit) * fps : -1;
        m_audioEnd = limit > 0 ? qint64(limit) * m_rate : -1;
        // The clock starts only after the header is written, so both tracks count from here.
        m_start = Clock::now();
        return {};
    }

    // Both return false when a write failed; once finished, the file takes no more
    // and says nothing of it.
    bool addPicture(const AVFrame *picture)
    {
        std::lock_guard lock(m_lock);
        if (!m_open || videoDone())
            return true;
        // The pts comes from the clock, not from a frame count: at 15 fps, 1.04 s gives 15.6,
        // rounded to 16. A picture that lands on an already used pts is dropped, so a camera
        // faster than fps never repeats a timestamp.
        const qint64 pts = std::llround(elapsed() * m_fps);
        if (pts <= m_lastPts)
            return true;
        AVFrame *frame = m_converter.convert(picture, m_encoder->pix_fmt);
        if (!frame)
            return false;
        // The pts is clamped to the last frame inside the time limit.
        m_lastPts = m_videoEnd >= 0 ? qMin(pts, m_videoEnd - 1) : pts;
        frame->pts = m_lastPts;
        return encode(frame);
    }
    bool addSound(const QByteArray &pcm)
    {
        // The time is read before waiting for the lock, so time spent waiting does not make the
        // block look late.
        const double now = elapsed();
        std::lock_guard lock(m_lock);
        if (!m_open || !m_audio || audioDone())
            return true;
        const int blockAlign = 2 * m_channels;
        const char *data = pcm.constData();
        // A trailing partial sample frame is ignored.
        qint64 samples = pcm.size() / blockAlign;
        // Where this block ends by the clock; a device delivers up to a block ahead
        // of it and a reader can be late, so only larger errors are mended.
        const qint64 due = std::llround(now * m_rate);
        // Positive means the written count would pass the clock. At 44100 Hz the thresholds are
        // 4410 samples ahead and 11025 behind. A 1024-sample block ending 12000 short of due gets
        // 12000 samples of silence first, so it ends on the clock. An excess is cut from the
        // block's front, at most the whole block.
        const qint64 ahead = m_samples + samples - due;
        if (ahead > std::llround(kSoundAhead * m_rate)) {
            const qint64 cut = qMin(samples, ahead);
            data += cut * blockAlign;
            samples -= cut;
        } else if (-ahead > std::llround(kSoundBehind * m_rate) && !writeSound(nullptr, -ahead)) {
            return false;
        }
        return writeSound(data, samples);
    }
    // Both streams have reached the time limit.
    // True once per recording, for the first fault, so the user hears of it once.
    bool claimFault() { return !m_faultClaimed.exchange(true); }
    // Without a limit this is never true. With 10 s at 44100 Hz and stalled sound, it turns true
    // once the clock passes 441000 + 11025 samples, about 10.25 s.
    bool limitReached()
    {
        std::lock_guard lock(m_lock);
        // A sound device that stalls does not hold the capture open; finish() fills in.
        return m_videoEnd >= 0 && videoDone()
               && (!m_audio || audioDone() || elapsed() * m_rate > m_audioEnd + kSoundBehind * m_rate);
    }
    // Drains the encoder and writes the index; the file is playable afterwards.
    void finish()
    {
        // m_open is cleared first, so adds that arrive later return at once and a second finish()
        // does nothing.
        std::lock_guard lock(m_lock);
        if (!m_open)
            return;
        m_open = false;
        // This runs before the encoder is drained, so a held last picture is still encoded.
        if (m_audio)
            endTogether();
        // A null frame flushes the encoder's remaining packets.
        encode(nullptr);
        av_write_trailer(m_output.get());
        m_output.reset();
    }

private:
    // How far sound may run ahead of the clock (a device hands out a block at a time)
    // and behind it (a reading thread held up) before it is mended, in seconds.
    static constexpr double kSoundAhead = 0.1;
    static constexpr double kSoundBehind = 0.25;

    double elapsed() const { return std::chrono::duration<double>(Clock::now() - m_start).count(); }
    // True once the last written picture is the final frame of the limit.
    bool videoDone() const { return m_videoEnd >= 0 && m_lastPts >= m_videoEnd - 1; }
    // Writes samples, or silence when data is null, up to the time limit.
    bool writeSound(const char *data, qint64 samples)
    {
        // Samples are clamped to the limit. When nothing remains, or the packet cannot be
        // allocated, nothing is written and true is returned.
        if (m_audioEnd >= 0)
            samples = qMin(samples, m_audioEnd - m_samples);
        const int blockAlign = 2 * m_channels;
        const av::PacketPtr packet = av::makePacket();
        if (samples <= 0 || av_new_packet(packet.get(), int(samples * blockAlign)) < 0)
            return true;
        if (data)
            memcpy(packet->data, data, size_t(samples) * blockAlign);
        else
            memset(packet->data, 0, size_t(samples) * blockAlign);
        packet->stream_index = m_audio->index;
        // The pts counts samples written since the start, so silence and real sound share one
        // timeline.
        packet->pts = packet->dts = m_samples;
        packet->duration = samples;
        m_samples += samples;
        return av_interleaved_write_frame(m_output.get(), packet.get()) >= 0;
    }
    // The shorter track is completed: sound with silence, pictures by holding the
    // last one, so both end within a frame of each other.
    void endTogether()
    {
        // The sample position where the last picture ends: at 25 fps with last pts 249, (250 ×
        // 44100) / 25 = 441000.
        const qint64 videoEnd = (m_lastPts + 1) * m_rate / m_fps;
        if (m_samples < videoEnd) {
            writeSound(nullptr, videoEnd - m_samples);
            return;
        }
        AVFrame *last = m_converter.last();
        // Computes ceil(samples × fps / rate) − 1, the picture whose span reaches the sound's end.
        // For 441100 samples at 25 fps, ceil(250.06) = 251, so pts is 250. With a 10 s limit it is
        // clamped to 249.
        const qint64 pts = (m_samples * m_fps + m_rate - 1) / m_rate - 1;
        // The last converted buffer is encoded again with a later pts. This happens only when one
        // exists and it would lie after the last picture.
        if (last && pts > m_lastPts) {
            m_lastPts = m_videoEnd >= 0 ? qMin(pts, m_videoEnd - 1) : pts;
            last->pts = m_lastPts;
            encode(last);
        }
    }
    bool audioDone() const { return m_audioEnd >= 0 && m_samples >= m_audioEnd; }
    // A null frame drains the encoder. Timestamps are rescaled because the muxer may change the
    // stream time base when writing the header.
    bool encode(const AVFrame *frame)
    {
        if (avcodec_send_frame(m_encoder.get(), frame) < 0)
            return false;
        const av::PacketPtr packet = av::makePacket();
        while (avcodec_receive_packet(m_encoder.get(), packet.get()) == 0) {
            av_packet_rescale_ts(packet.get(), m_encoder->time_base, m_video->time_base);
            packet->stream_index = m_video->index;
            if (av_interleaved_write_frame(m_output.get(), packet.get()) < 0)
                return false;
        }
        return true;
    }

    // The lock guards all writing. addPicture runs on the camera thread, addSound on the sound
    // thread, and finish on whichever thread stops the capture.
    std::mutex m_lock;
    av::OutputPtr m_output;
    av::CodecPtr m_encoder;
    AVStream *m_video = nullptr;
    AVStream *m_audio = nullptr;
    Converter m_converter;
    Clock::time_point m_start;
    int m_fps = 15, m_rate = 44100, m_channels = 2;
    qint64 m_lastPts = -1, m_samples = 0, m_videoEnd = -1, m_audioEnd = -1;
    bool m_open = false;
    // Atomic because the camera and sound threads can claim a fault at the same time.
    std::atomic<bool> m_faultClaimed{false};
};

FFmpegCameraDevice::FFmpegCameraDevice(QList<CaptureDevice> cameras, QList<CaptureDevice> microphones, QObject *parent)
    : CameraDevice(parent), m_cameras(std::move(cameras)), m_microphones(std::move(microphones))
{
}

// Disconnecting stops both threads before the members they use are destroyed.
FFmpegCameraDevice::~FFmpegCameraDevice() { Disconnect(); }

QStringList FFmpegCameraDevice::Drivers() const
{
    QStringList names;
    for (const CaptureDevice &c : m_cameras)
        names << c.name;
    return names;
}

const CaptureDevice *FFmpegCameraDevice::connectedCamera() const
{
    // Returns a camera only while the reader still runs.
    return m_connected >= 0 && IsConnected() ? &m_cameras.at(m_connected) : nullptr;
}

// An index outside m_cameras returns false without a signal. Disconnect first ends any earlier
// camera and capture.
bool FFmpegCameraDevice::Connect(int driver)
{
    if (driver < 0 || driver >= m_cameras.size())
        return false;
    Disconnect();
    // A picture format chosen for one camera means nothing to another.
    if (m_modeOf >= 0 && driver != m_modeOf)
        m_settings.mode = {};
    m_modeOf = driver;
    auto input = std::make_unique<CameraInput>();
    const int rc = input->open(m_cameras.at(driver), m_settings);
    if (rc < 0) {
        emit CaptureError(rc, QStringLiteral("Cannot open ") + m_cameras.at(driver).name + QStringLiteral(": ")
                                  + avErrorText(rc));
        return false;
    }
    // The decoder's size is the one the encoder uses later, whatever mode was asked for.
    m_width = input->decoder->width;
    m_height = input->decoder->height;
    m_fps = input->fps;
    // The mode is overwritten with what actually opened.
    m_settings.mode = {m_width, m_height, m_fps};
    // m_input must be set before the reader starts, because readCamera dereferences it.
    m_input = std::move(input);
    m_connected = driver;
    // The second callback turns a text from the worker into a lost-camera failure.
    m_reader.start([this](std::stop_token stop) { readCamera(stop); },
                   [this](const QString &what) {
                       onSourceFailed(AVERROR_BUG, QStringLiteral("The camera stopped delivering pictures: ") + what, true);
                   });
    return true;
}

// Capture is stopped first so the file is finished. The reader is then joined before m_input is
// freed, since readCamera uses it.
void FFmpegCameraDevice::Disconnect()
{
    StopCapture();
    m_reader.requestStop();
    m_reader.wait();
    m_input.reset();
    m_connected = -1;
}

void FFmpegCameraDevice::readCamera(std::stop_token stop)
{
    CameraInput &in = *m_input;
    const av::PacketPtr packet = av::makePacket();
    const av::FramePtr frame = av::makeFrame();
    // The preview converter is local to this thread and never shared with the recording's
    // converter.
    Converter preview;
    while (!stop.stop_requested()) {
        int rc = av_read_frame(in.input.get(), packet.get());
        // A non-blocking device with nothing ready gives EAGAIN. The loop sleeps 5 ms and retries,
        // checking stop each turn.
        if (rc == AVERROR(EAGAIN)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        if (rc < 0) {
            const QString text = QStringLiteral("The camera stopped delivering pictures: ") + avErrorText(rc);
            // Any other error, including the end of a lavfi source with a duration, is reported as
            // a lost camera and ends the thread.
            m_reader.post([this, rc, text] { onSourceFailed(rc, text, true); });
            return;
        }
        // Packets from other streams, or ones the decoder rejects, are dropped.
        if (packet->stream_index != in.stream || avcodec_send_packet(in.decoder.get(), packet.get()) < 0) {
            av_packet_unref(packet.get());
            continue;
        }
        av_packet_unref(packet.get());
        while (avcodec_receive_frame(in.decoder.get(), frame.get()) == 0) {
            // The recording is copied under the lock and used outside it. StopCapture can then
            // unpublish it while this picture is written, and the shared_ptr keeps the object
            // alive.
            std::shared_ptr<CaptureRecording> recording;
            {
                std::lock_guard lock(m_recordingLock);
                recording = m_recording;
            }
            if (recording) {
                // Only the first fault is reported. A picture that reaches the limit posts
                // StopCapture instead.
                if (!recording->addPicture(frame.get())) {
                    if (recording->claimFault())
                        m_reader.post([this] {
                            onSourceFailed(AVERROR(EIO), QStringLiteral("The capture file cannot be written."), false);
                        });
                }
                else if (recording->limitReached())
                    m_reader.post([this] { StopCapture(); });
            }
            if (const AVFrame *rgb = preview.convert(frame.get(), AV_PIX_FMT_BGRA)) {
                std::lock_guard lock(m_previewLock);
                // Rows are copied tightly at width × 4 bytes, dropping the converter's row
                // padding.
                m_preview.resize(qsizetype(rgb->width) * rgb->height * 4);
                av_image_copy_plane(reinterpret_cast<uint8_t *>(m_preview.data()), rgb->width * 4, rgb->data[0],
                                    rgb->linesize[0], rgb->width * 4, rgb->height);
                m_previewWidth = rgb->width;
                m_previewHeight = rgb->height;
                // At most one previewReady is pending. Later pictures overwrite m_preview until
                // takePreview clears the flag, so the reader always gets the newest picture and
                // skipped ones are not queued.
                if (!m_previewWaiting) {
                    m_previewWaiting = true;
                    m_reader.post([this] { emit previewReady(); });
                }
            }
            av_frame_unref(frame.get());
        }
    }
}

bool FFmpegCameraDevice::takePreview(QByteArray &pixels, int &width, int &height)
{
    std::lock_guard lock(m_previewLock);
    if (!m_previewWaiting)
        return false;
    m_previewWaiting = false;
    pixels = m_preview;
    width = m_previewWidth;
    height = m_previewHeight;
    return true;
}

// Returns false silently when not connected, already capturing, or no file is set. Failures to
// open the sound device or the file emit CaptureError.
bool FFmpegCameraDevice::StartCapture(bool includeAudio, int limitSeconds)
{
    if (!IsConnected() || IsCapturing() || m_captureFile.isEmpty())
        return false;
    std::unique_ptr<AudioInput> sound;
    if (includeAudio) {
        const int device = m_settings.audioDevice;
        sound = std::make_unique<AudioInput>();
        // An audioDevice outside the microphone list gives ENODEV.
        const int rc = device >= 0 && device < m_microphones.size()
                           ? sound->open(m_microphones.at(device), 16, m_settings.audioRate, m_settings.audioChannels)
                           : AVERROR(ENODEV);
        if (rc < 0) {
            emit CaptureError(rc, QStringLiteral("Cannot open the sound device: ") + avErrorText(rc));
            return false;
        }
    }
    auto recording = std::make_shared<CaptureRecording>();
    // The recording takes the opened camera's size and rate, not settings().mode.
    const QString problem = recording->open(m_captureFile, m_settings, m_width, m_height, m_fps, includeAudio, limitSeconds);
    if (!problem.isEmpty()) {
        emit CaptureError(AVERROR(EIO), problem);
        return false;
    }
    {
        std::lock_guard lock(m_recordingLock);
        // Publishing the recording is what makes the camera thread start adding pictures.
        m_recording = recording;
    }
    if (sound) {
        m_soundReader.start(
            [this, recording, sound = std::move(sound)](std::stop_token stop) {
                QByteArray pcm;
                while (!stop.stop_requested()) {
                    pcm.clear();
                    const int rc = sound->read(pcm);
                    // A read error or a failed write ends the thread after reporting once.
                    if (rc < 0 || !recording->addSound(pcm)) {
                        if (recording->claimFault()) {
                            const int code = rc < 0 ? rc : AVERROR(EIO);
                            const QString text = rc < 0 ? QStringLiteral("The sound device stopped: ") + avErrorText(rc)
                                                        : QStringLiteral("The capture file cannot be written.");
                            m_soundReader.post([this, code, text] { onSourceFailed(code, text, false); });
                        }
                        return;
                    }
                    // This may post on every later block. After the first post, StopCapture finds
                    // no recording and emits nothing.
                    if (recording->limitReached())
                        m_soundReader.post([this] { StopCapture(); });
                }
            },
            [this](const QString &what) {
                onSourceFailed(AVERROR_BUG, QStringLiteral("The sound device stopped: ") + what, false);
            });
    }
    return true;
}

// Swapping unpublishes the recording so no new pictures reach it. The sound thread is joined
// before finish(), so all of its sound is in the file first. captureDone is emitted only when a
// recording existed.
void FFmpegCameraDevice::StopCapture()
{
    std::shared_ptr<CaptureRecording> recording;
    {
        std::lock_guard lock(m_recordingLock);
        recording.swap(m_recording);
    }
    m_soundReader.requestStop();
    m_soundReader.wait();
    if (!recording)
        return;
    recording->finish();
    emit captureDone();
}

bool FFmpegCameraDevice::IsCapturing() const
{
    std::lock_guard lock(m_recordingLock);
    return m_recording != nullptr;
}

// The capture is finished and a lost camera released before the signal, so handlers see the
// settled state.
void FFmpegCameraDevice::onSourceFailed(int code, const QString &text, bool cameraLost)
{
    // Whatever was recorded stays a finished file; a lost camera is let go.
    StopCapture();
    if (cameraLost)
        Disconnect();
    emit CaptureError(code, text);
}

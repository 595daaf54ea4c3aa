/*
 * Plays a media file by splitting the work between a decoding thread and the owner's periodic
 * Tick. decodeLoop opens the file and publishes its shape into Shared. It then waits for the owner
 * to settle the sound format, reads packets, converts pictures to BGRA and sound to 16-bit PCM,
 * and queues each item with the seek serial it was decoded for. Tick, on the owner's thread, feeds
 * queued sound to the device, derives the clock from played sound or the steady clock, and hands
 * due pictures to the sink. Both sides guard Shared with its mutex and wake each other through one
 * condition variable; a seek raises the serial so stale items are dropped on both sides.
 */
#include "platform/player/PlayEngine.h"

#include "platform/media/AvPtr.h"
#include "platform/framesrv/ScriptSource.h"
#include "platform/media/MediaProbe.h"

#include <QFile>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <vector>

extern "C" {
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {
// How far the worker reads ahead: it rests once both queues hold this much, and never
// holds more than the hard limits (a file whose streams lie far apart in it).
constexpr size_t kVideoAhead = 8;
// The worker stops reading at this many queued pictures even while sound is still short of its
// ahead mark.
constexpr size_t kVideoLimit = 64;
// Sound marks are turned into bytes through bytesPerSecond: at 48000 Hz stereo that is 192000
// bytes a second, so the worker may rest at 96000 bytes and must stop at 768000.
constexpr double kSoundAheadSeconds = 0.5;
constexpr double kSoundLimitSeconds = 4.0;
// Bounds opening and analysing only; the deadline is cleared once the decoders are open.
constexpr double kOpenSeconds = 8.0;
// Pictures shown go back to the worker to be filled again: a picture of 1080p is 8 MB,
// and fresh memory a frame costs more than converting into it.
constexpr size_t kSparePictures = 4;

// serial is the seek count the item was decoded for; both sides discard items whose serial is no
// longer current.
struct VideoItem {
    int serial;
    PlayerFrame frame;
};
struct SoundItem {
    int serial;
    QByteArray pcm;
};

// These let unique_ptr free the scaler and resampler; swr_free takes the pointer's address and
// clears it.
struct SwsDeleter {
    void operator()(SwsContext *c) const { sws_freeContext(c); }
};
struct SwrDeleter {
    void operator()(SwrContext *c) const { swr_free(&c); }
};

// A missing timestamp becomes NaN, which callers test with isnan; for example 90000 in a 1/90000
// base is 1.0 second.
double seconds(int64_t ts, AVRational base) { return ts == AV_NOPTS_VALUE ? NAN : ts * av_q2d(base); }
} // namespace

// What the worker and the owner's thread share; every field but the atomics under the lock.
struct PlayEngine::Shared {
    std::mutex lock;
    std::condition_variable wake;
    std::atomic<bool> quit{false};
    // Set by the worker once the file is open (or found unplayable).
    bool opened = false, failed = false;
    bool hasAudio = false, hasVideo = false;
    // The audio decoder's rate and channel count, which startSound offers to the device.
    int srcRate = 0, srcChannels = 0;
    // The 0.04 default (one frame at 25 per second) stays when no frame rate can be guessed.
    double length = 0, frameInterval = 0.04;
    // Set by the owner: the sound format the device took (0 channels: no sound wanted).
    bool formatDecided = false;
    int outRate = 0, outChannels = 0;
    // Seeks: the owner raises the serial; everything the worker queues carries the serial
    // it was decoded for, so pictures from before a seek are never shown after it.
    int serial = 0;
    double seekTarget = 0;
    // The serial whose reading reached the end; -1 matches no serial, since serials start at 0, so
    // atEnd stays false until a real end.
    int eofSerial = -1;
    std::deque<VideoItem> video;
    std::deque<SoundItem> sound;
    // Running total of the bytes in sound, kept in step by queueSound, feedSound and clearQueues,
    // so the rest test needs no sum.
    qint64 soundBytes = 0;
    // Atomic so setTargetSize and queueVideo touch them without the lock.
    std::atomic<int> targetWidth{0}, targetHeight{0};
    // Pixel buffers handed back by Tick, at most kSparePictures of them.
    std::vector<QByteArray> spare;

    // A shown picture's bytes, to be filled again once nobody else holds them.
    void giveBack(QByteArray &&pixels)
    {
        // A moved-from, empty buffer is not worth keeping.
        if (spare.size() < kSparePictures && !pixels.isEmpty())
            spare.push_back(std::move(pixels));
    }
    // Bytes for a picture of that size, from the spares when one is free.
    QByteArray takeSpare(qsizetype size)
    {
        for (auto it = spare.begin(); it != spare.end(); ++it) {
            // A picture the sink still holds is not written over.
            if (it->size() == size && it->isDetached()) {
                QByteArray pixels = std::move(*it);
                spare.erase(it);
                return pixels;
            }
        }
        // An empty result never matches the wanted size, so queueVideo then allocates.
        return {};
    }

    void clearQueues()
    {
        // Called under the lock by seekTo; spares survive a seek.
        video.clear();
        sound.clear();
        soundBytes = 0;
    }
};

namespace {

// The worker: opens, decodes and queues until told to quit. Everything FFmpeg hands out
// lives in this function's scope, so leaving it frees it all.
void decodeLoop(const QString &path, std::shared_ptr<PlayEngine::Shared> sh)
{
    // The interrupt watches quit, so a stop also aborts a read blocked inside FFmpeg.
    MediaProbe::Interrupt interrupt;
    interrupt.cancel = &sh->quit;
    interrupt.expireIn(kOpenSeconds);
    av::InputPtr input;
    av::CodecPtr vdec, adec;
    int vIdx = -1, aIdx = -1;

    // Opens a stream's decoder with thread_count 0 (FFmpeg picks); pkt_timebase gives the decoder
    // the stream's time base. False for no stream, no decoder, a failed parameter copy or a failed
    // open.
    const auto openDecoder = [&](int index, av::CodecPtr &dec) {
        if (index < 0)
            return false;
        const AVCodecParameters *par = input->streams[index]->codecpar;
        const AVCodec *codec = avcodec_find_decoder(par->codec_id);
        if (!codec)
            return false;
        dec.reset(avcodec_alloc_context3(codec));
        if (!dec || avcodec_parameters_to_context(dec.get(), par) < 0)
            return false;
        dec->thread_count = 0;
        dec->pkt_timebase = input->streams[index]->time_base;
        return avcodec_open2(dec.get(), codec, nullptr) == 0;
    };

    // Either stream may fail alone and only that stream is dropped; the file counts as unplayable
    // only when neither decodes.
    bool ok = FrameServer::openInput(path, input, interrupt) == 0;
    if (ok) {
        vIdx = MediaProbe::bestVideoStream(input.get());
        aIdx = MediaProbe::bestAudioStream(input.get());
        if (!openDecoder(vIdx, vdec)) {
            vdec.reset();
            vIdx = -1;
        }
        // Audio without a positive rate and channel count is dropped too: the resampler and
        // bytesPerSecond need both.
        if (!openDecoder(aIdx, adec) || adec->sample_rate <= 0 || adec->ch_layout.nb_channels <= 0) {
            adec.reset();
            aIdx = -1;
        }
        ok = vIdx >= 0 || aIdx >= 0;
    }
    interrupt.deadline = 0; // reading a local file has no deadline; quitting cancels it
    {
        // Tick polls opened and failed, so everything it then reads is set in the same locked
        // step.
        std::lock_guard guard(sh->lock);
        sh->opened = true;
        sh->failed = !ok;
        if (ok) {
            sh->hasVideo = vIdx >= 0;
            sh->hasAudio = aIdx >= 0;
            if (adec) {
                sh->srcRate = adec->sample_rate;
                sh->srcChannels = adec->ch_layout.nb_channels;
            }
            // Container duration is in AV_TIME_BASE units (12500000 is 12.5 s); when it is
            // missing, the first positive stream duration, video before audio, is used.
            double length = input->duration > 0 ? double(input->duration) / AV_TIME_BASE : 0;
            for (int i : {vIdx, aIdx})
                if (i >= 0 && length <= 0)
                    length = std::max(0.0, seconds(input->streams[i]->duration, input->streams[i]->time_base));
            sh->length = std::isnan(length) ? 0 : length;
            if (vIdx >= 0) {
                // For example 30000/1001 gives an interval of about 0.0334 s.
                const AVRational rate = av_guess_frame_rate(input.get(), input->streams[vIdx], nullptr);
                if (rate.num > 0 && rate.den > 0)
                    sh->frameInterval = av_q2d(av_inv_q(rate));
            }
        }
    }
    if (!ok)
        return;

    // The sound format is the device's choice, made on the owner's thread.
    int outRate = 0, outChannels = 0;
    {
        // startSound runs in Tick, so this wait lasts at least until the owner has seen opened;
        // quit also ends it.
        std::unique_lock guard(sh->lock);
        sh->wake.wait(guard, [&] { return sh->quit || sh->formatDecided; });
        if (sh->quit)
            return;
        outRate = sh->outRate;
        outChannels = sh->outChannels;
    }
    // Converts the decoder's layout, format and rate to interleaved S16 at the device rate with
    // the default layout for outChannels; if allocation or init fails, swr stays empty and audio
    // packets are never decoded.
    std::unique_ptr<SwrContext, SwrDeleter> swr;
    if (adec && outChannels > 0) {
        AVChannelLayout outLayout{};
        av_channel_layout_default(&outLayout, outChannels);
        SwrContext *raw = nullptr;
        if (swr_alloc_set_opts2(&raw, &outLayout, AV_SAMPLE_FMT_S16, outRate, &adec->ch_layout,
                                adec->sample_fmt, adec->sample_rate, 0, nullptr) == 0) {
            swr.reset(raw);
            if (swr_init(raw) < 0)
                swr.reset();
        }
    }
    // For example 44100 Hz stereo gives 176400; it is 0 when no sound is wanted.
    const int bytesPerSecond = outRate * outChannels * 2;
    std::unique_ptr<SwsContext, SwsDeleter> sws;
    av::PacketPtr packet = av::makePacket();
    av::FramePtr frame = av::makeFrame();
    // handledSerial starts at 0 to match a fresh Shared; dropBefore holds the last seek target,
    // and media ending before it is discarded.
    int handledSerial = 0;
    double dropBefore = 0;
    bool eof = false;

    // After a seek to 10 s with a 0.04 s interval, a frame at 9.96 ends at 10.0 and is dropped,
    // while one at 9.97 is kept as the picture showing at 10.
    const auto queueVideo = [&](AVFrame *f) {
        const double interval = sh->frameInterval;
        double pts = seconds(f->best_effort_timestamp, input->streams[vIdx]->time_base);
        if (std::isnan(pts))
            pts = 0;
        if (pts + interval <= dropBefore + 1e-6)
            return;
        int w = sh->targetWidth, h = sh->targetHeight;
        // The displayed width applies the sample aspect ratio: 720 pixels at 32/27 show as about
        // 853.
        const AVRational sar = f->sample_aspect_ratio.num > 0 ? f->sample_aspect_ratio : AVRational{1, 1};
        const double shown = double(f->width) * av_q2d(sar);
        if (w <= 0 || h <= 0) {
            w = int(std::lround(shown));
            h = f->height;
        } else {
            // Fit into the area, keeping the picture's shape.
            const double scale = std::min(w / shown, double(h) / f->height);
            // For example 1920x1080 in a 640x400 area gives scale min(0.333, 0.370), so 640x360; &
            // ~1 rounds each side down to even, with at least 2.
            w = std::max(2, int(shown * scale) & ~1);
            h = std::max(2, int(f->height * scale) & ~1);
        }
        // The cached call reuses the context when the sizes and formats are unchanged; release
        // hands it over so it is not freed twice.
        sws.reset(sws_getCachedContext(sws.release(), f->width, f->height, AVPixelFormat(f->format), w, h,
                                       AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!sws)
            return;
        PlayerFrame out;
        out.width = w;
        out.height = h;
        out.stride = w * 4;
        out.pts = pts;
        const qsizetype bytes = qsizetype(out.stride) * h;
        {
            std::lock_guard guard(sh->lock);
            // Tick gives buffers back under the same lock.
            out.pixels = sh->takeSpare(bytes);
        }
        // sws_scale writes every byte, so the new buffer needs no clearing.
        if (out.pixels.size() != bytes)
            out.pixels = QByteArray(bytes, Qt::Uninitialized);
        uint8_t *dst[4] = {reinterpret_cast<uint8_t *>(out.pixels.data()), nullptr, nullptr, nullptr};
        const int dstStride[4] = {out.stride, 0, 0, 0};
        if (sws_scale(sws.get(), f->data, f->linesize, 0, f->height, dst, dstStride) <= 0)
            return;
        std::lock_guard guard(sh->lock);
        // A seek during the conversion makes this picture stale, so it is discarded.
        if (sh->serial == handledSerial)
            sh->video.push_back({handledSerial, std::move(out)});
    };

    const auto queueSound = [&](AVFrame *f) {
        if (!swr)
            return;
        // An upper bound that includes samples the resampler still buffers.
        const int capacity = int(swr_get_out_samples(swr.get(), f->nb_samples));
        if (capacity <= 0)
            return;
        // Each S16 sample is 2 bytes for each channel.
        QByteArray pcm(qsizetype(capacity) * outChannels * 2, Qt::Uninitialized);
        uint8_t *dst = reinterpret_cast<uint8_t *>(pcm.data());
        const int got = swr_convert(swr.get(), &dst, capacity, const_cast<const uint8_t **>(f->extended_data), f->nb_samples);
        if (got <= 0)
            return;
        pcm.truncate(qsizetype(got) * outChannels * 2);
        // After a seek the sound starts at the target, as the clock does.
        const double pts = seconds(f->best_effort_timestamp, input->streams[aIdx]->time_base);
        if (!std::isnan(pts) && pts < dropBefore) {
            // A frame at 9.8 s with target 10 at 48000 Hz stereo loses 0.2 * 48000 = 9600 samples,
            // which is 38400 bytes; the cut always falls on a whole sample.
            const qint64 skip = qint64((dropBefore - pts) * outRate) * outChannels * 2;
            // The whole frame lies before the target.
            if (skip >= pcm.size())
                return;
            pcm.remove(0, skip);
        }
        std::lock_guard guard(sh->lock);
        if (sh->serial == handledSerial) {
            sh->soundBytes += pcm.size();
            sh->sound.push_back({handledSerial, std::move(pcm)});
        }
    };

    // Pulls every frame the decoder has ready; the stream index picks the path, and unref lets the
    // frame be reused.
    const auto drain = [&](AVCodecContext *dec, int index) {
        while (avcodec_receive_frame(dec, frame.get()) == 0) {
            if (index == vIdx)
                queueVideo(frame.get());
            else
                queueSound(frame.get());
            av_frame_unref(frame.get());
        }
    };

    while (!sh->quit) {
        {
            std::unique_lock guard(sh->lock);
            // True means wait: both queues are at their ahead marks, either one is at its hard
            // limit, or the end was read.
            const auto rested = [&] {
                const bool videoFull = !vdec || sh->video.size() >= kVideoAhead;
                const bool soundFull = !swr || sh->soundBytes >= bytesPerSecond * kSoundAheadSeconds;
                const bool overLimit = sh->video.size() >= kVideoLimit
                                       || (swr && sh->soundBytes >= bytesPerSecond * kSoundLimitSeconds);
                // With nothing to queue (sound alone and no device) the worker reads on to
                // find the end; the clock alone says when playing is over.
                const bool nothingToQueue = !vdec && !swr;
                return (videoFull && soundFull && !nothingToQueue) || overLimit || eof;
            };
            // Tick notifies when it takes from a queue, so the worker wakes to refill; a seek or
            // quit also wakes it.
            sh->wake.wait(guard, [&] { return sh->quit || sh->serial != handledSerial || !rested(); });
            if (sh->quit)
                break;
            // The seek runs outside the lock; flushing drops decoded frames from before it, and
            // swr_init clears buffered samples. continue checks the serial again, so a newer seek
            // is taken before any read.
            if (sh->serial != handledSerial) {
                handledSerial = sh->serial;
                dropBefore = sh->seekTarget;
                guard.unlock();
                // Stream index -1 means the timestamp is in AV_TIME_BASE units.
                const int64_t ts = int64_t(dropBefore * AV_TIME_BASE);
                if (avformat_seek_file(input.get(), -1, INT64_MIN, ts, ts, 0) < 0)
                    av_seek_frame(input.get(), -1, ts, AVSEEK_FLAG_BACKWARD);
                for (AVCodecContext *dec : {vdec.get(), adec.get()})
                    if (dec)
                        avcodec_flush_buffers(dec);
                if (swr)
                    swr_init(swr.get());
                eof = false;
                continue;
            }
        }
        const int err = av_read_frame(input.get(), packet.get());
        if (err == AVERROR(EAGAIN))
            continue;
        // A null packet makes each decoder give up its buffered frames.
        if (err < 0) {
            // The end, or a file that breaks off: show what was decoded.
            for (auto [dec, index] : {std::pair{vdec.get(), vIdx}, std::pair{adec.get(), aIdx}})
                if (dec && avcodec_send_packet(dec, nullptr) >= 0)
                    drain(dec, index);
            // eof makes rested true, so the worker sleeps until a seek clears it.
            eof = true;
            std::lock_guard guard(sh->lock);
            if (sh->serial == handledSerial)
                sh->eofSerial = handledSerial;
            continue;
        }
        // Sound nobody hears is not decoded.
        AVCodecContext *dec = packet->stream_index == vIdx                ? vdec.get()
                              : packet->stream_index == aIdx && swr ? adec.get()
                                                                    : nullptr;
        // A damaged packet is skipped by the decoder; playing goes on with the next.
        if (dec && avcodec_send_packet(dec, packet.get()) >= 0)
            drain(dec, packet->stream_index);
        av_packet_unref(packet.get());
    }
}

} // namespace

// audio may be null; startSound then leaves sound off and the system clock leads.
PlayEngine::PlayEngine(std::unique_ptr<PlayerAudioOutput> audio, FrameSink sink)
    : m_audio(std::move(audio)), m_sink(std::move(sink)), m_shared(std::make_shared<Shared>())
{
}

// The worker must end before members it shares with are destroyed.
PlayEngine::~PlayEngine() { Close(); }

// Ending the worker first keeps it from touching the device or queues below; the stop_callback
// from OpenAndPlay turns the stop into quit, so decodeLoop leaves its waits and reads.
void PlayEngine::joinWorker()
{
    m_worker.requestStop();
    m_worker.wait();
    if (m_audioActive)
        m_audio->stop();
    m_audioActive = false;
    m_pendingSound.clear();
}

// A fresh Shared resets the serial, queues and flags, and only the target size carries over. The
// worker holds its own shared_ptr, so its Shared lives as long as the thread.
void PlayEngine::OpenAndPlay(const QString &path)
{
    joinWorker();
    const int w = m_shared->targetWidth, h = m_shared->targetHeight;
    m_shared = std::make_shared<Shared>();
    m_shared->targetWidth = w;
    m_shared->targetHeight = h;
    m_formatDecided = false;
    m_clock = 0;
    m_dropped = 0;
    m_lastPicture = 0;
    m_firstPictureDelay = -1;
    m_openedAt = Clock::now();
    anchorWall(0);
    m_state = Playing;
    m_worker.start(
        [path, sh = m_shared](std::stop_token stop) {
            // quit is set under the lock so a worker between testing its wait predicate and
            // sleeping cannot miss the wake.
            const std::stop_callback quit(stop, [&sh] {
                {
                    std::lock_guard guard(sh->lock);
                    sh->quit = true;
                }
                sh->wake.notify_all();
            });
            decodeLoop(path, sh);
        },
        [sh = m_shared](const QString &) {
            // Told on the decoding thread; Tick finds the file unplayable and ends.
            std::lock_guard guard(sh->lock);
            // Marking failure lets Tick call finishPlaying.
            sh->opened = true;
            sh->failed = true;
        });
}

void PlayEngine::Stop()
{
    joinWorker();
    m_state = Other;
}

// The fresh Shared makes Length and failed read defaults.
void PlayEngine::Close()
{
    Stop();
    m_shared = std::make_shared<Shared>();
    m_clock = 0;
}

// With sound the clock already stands where the device stopped; without it, the wall clock is
// frozen into m_clock and re-anchored there on resume.
void PlayEngine::TogglePause()
{
    if (m_state == Playing) {
        m_clock = m_audioActive ? m_clock : wallClock();
        if (m_audioActive)
            m_audio->suspend();
        m_state = Paused;
    } else if (m_state == Paused) {
        if (m_audioActive)
            m_audio->resume();
        anchorWall(m_clock);
        m_state = Playing;
    }
}

void PlayEngine::Seek(int seconds) { seekTo(seconds); }

// Length 0 (unknown) clamps every seek to 0. The device is restarted so that playedUSecs counts
// from the target, which becomes m_audioBase.
void PlayEngine::seekTo(double target)
{
    if (m_state != Playing && m_state != Paused)
        return;
    target = std::clamp(target, 0.0, std::max(0.0, lengthSeconds()));
    {
        std::lock_guard guard(m_shared->lock);
        ++m_shared->serial;
        m_shared->seekTarget = target;
        m_shared->clearQueues();
    }
    m_shared->wake.notify_all();
    m_pendingSound.clear();
    m_clock = target;
    anchorWall(target);
    // A paused player shows where it went.
    m_pausedSeek = m_state == Paused;
    if (m_formatDecided && m_outChannels > 0) {
        // The device restarts so that what it has played counts from the target.
        m_audio->stop();
        m_audioActive = m_audio->start(m_outRate, m_outChannels);
        m_audioBase = target;
        m_writtenBytes = 0;
        if (m_audioActive && m_state == Paused)
            m_audio->suspend();
    }
}

// Whole seconds, truncated.
int PlayEngine::Length() const { return int(lengthSeconds()); }

double PlayEngine::lengthSeconds() const
{
    std::lock_guard guard(m_shared->lock);
    return m_shared->length;
}

int PlayEngine::Position() const { return int(m_clock); }

int PlayEngine::State() const { return m_state; }

bool PlayEngine::failed() const
{
    std::lock_guard guard(m_shared->lock);
    return m_shared->failed;
}

void PlayEngine::setTargetSize(int width, int height)
{
    m_shared->targetWidth = width;
    m_shared->targetHeight = height;
}

// Seconds since the last anchor, added to the anchored position.
double PlayEngine::wallClock() const
{
    return m_wallBase + std::chrono::duration<double>(Clock::now() - m_wallStart).count();
}

void PlayEngine::anchorWall(double at)
{
    m_wallBase = at;
    m_wallStart = Clock::now();
}

// Runs once per open, from Tick. Channels are capped at 2, and the device may change rate and
// channels through start's references. Publishing the result wakes the worker waiting for
// formatDecided; 0 channels tells it no sound is wanted.
void PlayEngine::startSound()
{
    int rate = 0, channels = 0;
    {
        std::lock_guard guard(m_shared->lock);
        if (m_shared->hasAudio) {
            rate = m_shared->srcRate;
            channels = std::min(2, m_shared->srcChannels);
        }
    }
    m_audioActive = channels > 0 && m_audio && m_audio->start(rate, channels);
    m_outRate = m_audioActive ? rate : 0;
    m_outChannels = m_audioActive ? channels : 0;
    m_audioBase = 0;
    m_writtenBytes = 0;
    {
        std::lock_guard guard(m_shared->lock);
        m_shared->formatDecided = true;
        m_shared->outRate = m_outRate;
        m_shared->outChannels = m_outChannels;
    }
    m_shared->wake.notify_all();
    m_formatDecided = true;
    anchorWall(0);
}

// Takes the next chunk of the current serial and writes what the device has room for. A partial
// write stays in m_pendingSound for the next Tick, and the loop stops when the queue is empty or
// the device is full.
void PlayEngine::feedSound()
{
    bool took = false;
    for (;;) {
        if (m_pendingSound.isEmpty()) {
            std::lock_guard guard(m_shared->lock);
            auto &q = m_shared->sound;
            while (!q.empty() && q.front().serial != m_shared->serial)
                q.pop_front();
            if (q.empty())
                break;
            m_pendingSound = std::move(q.front().pcm);
            m_shared->soundBytes -= m_pendingSound.size();
            q.pop_front();
            took = true;
        }
        const qint64 room = m_audio->bytesFree();
        if (room <= 0)
            break;
        const qint64 written = m_audio->write(m_pendingSound.constData(), std::min<qint64>(room, m_pendingSound.size()));
        if (written <= 0)
            break;
        m_pendingSound.remove(0, written);
        m_writtenBytes += written;
    }
    if (took)
        m_shared->wake.notify_all();
}

// After a seek while paused, shows a shared copy of the first current picture once the worker has
// queued it.
void PlayEngine::showPictureAfterPausedSeek()
{
    if (!m_pausedSeek)
        return;
    PlayerFrame picture;
    {
        std::lock_guard guard(m_shared->lock);
        auto &q = m_shared->video;
        while (!q.empty() && q.front().serial != m_shared->serial)
            q.pop_front();
        if (q.empty()) {
            // Nothing to wait for when the file has no pictures or none after the target.
            m_pausedSeek = m_shared->hasVideo && m_shared->eofSerial != m_shared->serial;
            return;
        }
        // The picture stays queued: it is due again when playing resumes.
        picture = q.front().frame;
    }
    m_pausedSeek = false;
    if (m_sink)
        m_sink(picture);
}

// For example, a last picture at 59.96 with a 0.04 interval ends at 60.0.
double PlayEngine::playingEnds() const
{
    std::lock_guard guard(m_shared->lock);
    // The last picture stays for its frame interval; sound alone lasts the file's length.
    return m_shared->hasVideo ? m_lastPicture + m_shared->frameInterval : m_shared->length;
}

void PlayEngine::finishPlaying()
{
    joinWorker();
    m_state = Other;
}

// Order matters: wait for the open, end on failure, settle sound once, and while paused only show
// a picture after a seek. After that come feeding sound, reading the clock, showing due pictures
// and testing for the end.
void PlayEngine::Tick()
{
    if (m_state != Playing && m_state != Paused)
        return;
    bool opened, failed, soundQueued, videoQueued, atEnd;
    {
        std::lock_guard guard(m_shared->lock);
        opened = m_shared->opened;
        failed = m_shared->failed;
    }
    if (!opened)
        return;
    if (failed) {
        finishPlaying();
        return;
    }
    if (!m_formatDecided)
        startSound();
    if (m_state == Paused) {
        showPictureAfterPausedSeek();
        return;
    }
    if (m_audioActive)
        feedSound();
    {
        std::lock_guard guard(m_shared->lock);
        soundQueued = !m_shared->sound.empty();
        videoQueued = !m_shared->video.empty();
        atEnd = m_shared->eofSerial == m_shared->serial;
    }
    if (m_audioActive) {
        m_clock = m_audioBase + m_audio->playedUSecs() / 1e6;
        // Once every sound sample has been played, the system clock carries the pictures on.
        const qint64 writtenUSecs = m_writtenBytes * 1000000 / (qint64(m_outRate) * m_outChannels * 2);
        if (atEnd && !soundQueued && m_pendingSound.isEmpty() && m_audio->playedUSecs() >= writtenUSecs - 50000) {
            m_audio->stop();
            m_audioActive = false;
            anchorWall(m_clock);
        }
    } else {
        m_clock = wallClock();
    }

    PlayerFrame due;
    bool haveDue = false;
    {
        std::lock_guard guard(m_shared->lock);
        auto &q = m_shared->video;
        while (!q.empty() && q.front().serial != m_shared->serial)
            q.pop_front();
        // Every due picture is taken and only the newest is shown; the rest count as dropped. At
        // clock 1.05 with 0.96, 1.00, 1.04 and 1.08 queued, two are dropped and 1.04 is shown.
        while (!q.empty() && q.front().frame.pts <= m_clock) {
            if (haveDue) {
                ++m_dropped;
                m_shared->giveBack(std::move(due.pixels));
            }
            due = std::move(q.front().frame);
            haveDue = true;
            q.pop_front();
        }
        videoQueued = !q.empty();
    }
    if (haveDue) {
        // A picture left the queue, so the worker may refill.
        m_shared->wake.notify_all();
        if (m_firstPictureDelay < 0)
            m_firstPictureDelay = std::chrono::duration<double>(Clock::now() - m_openedAt).count();
        m_lastPicture = due.pts;
        if (m_sink)
            m_sink(due);
        std::lock_guard guard(m_shared->lock);
        // The sink may still hold a shared copy; takeSpare skips such a buffer until it is
        // detached.
        m_shared->giveBack(std::move(due.pixels));
    }
    // Ends only when nothing is queued or pending, the sound has handed over to the wall clock,
    // and the clock has passed playingEnds.
    if (atEnd && !videoQueued && !soundQueued && m_pendingSound.isEmpty() && !m_audioActive
        && m_clock >= playingEnds())
        finishPlaying();
}

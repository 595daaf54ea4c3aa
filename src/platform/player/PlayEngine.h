#pragma once
#include "platform/player/PreviewPlayer.h"
#include "support/Worker.h"

#include <QByteArray>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

// A picture ready to draw: 32-bit pixels, blue first in memory (a Qt RGB32 image on
// little-endian machines), already scaled to the size asked for.
struct PlayerFrame {
    QByteArray pixels;
    int width = 0, height = 0, stride = 0;
    double pts = 0; // seconds
};

// The sound device the player writes to: interleaved signed 16-bit samples.
class PlayerAudioOutput {
public:
    virtual ~PlayerAudioOutput() = default;
    // Opens the device; it may change rate and channels to ones it takes. False when
    // there is no device to play on.
    virtual bool start(int &sampleRate, int &channels) = 0;
    virtual qint64 bytesFree() const = 0;
    virtual qint64 write(const char *data, qint64 size) = 0;
    // Microseconds of sound the device has played since start.
    virtual qint64 playedUSecs() const = 0;
    virtual void suspend() = 0;
    virtual void resume() = 0;
    virtual void stop() = 0;
};

// Our own player over the FFmpeg libraries. A worker thread reads and decodes; Tick, on
// the owner's thread, feeds the sound device and hands each picture to the sink when
// its time has come. Sound is the master clock; without sound (no device, no audio
// stream, or the sound has ended) the system clock takes over from where it stood.
// It opens what the converter engine opens, through the same safe input.
class PlayEngine final : public PreviewPlayer {
public:
    // A sink may keep the frame's pixels (a shared copy): the engine fills again only bytes
    // nobody else holds.
    using FrameSink = std::function<void(const PlayerFrame &)>;

    explicit PlayEngine(std::unique_ptr<PlayerAudioOutput> audio = {}, FrameSink sink = {});
    ~PlayEngine() override;
    PlayEngine(const PlayEngine &) = delete;
    PlayEngine &operator=(const PlayEngine &) = delete;

    void OpenAndPlay(const QString &path) override;
    void TogglePause() override;
    void Stop() override;
    void Close() override;
    void Seek(int seconds) override;
    int Length() const override;
    int Position() const override;
    int State() const override;
    void Tick() override;

    // Fractional forms of the above, for the seek slider of the player window.
    void seekTo(double seconds);
    double clockSeconds() const { return m_clock; }
    double lengthSeconds() const;

    // The size pictures are fitted into, aspect kept; 0 x 0 keeps the source's size.
    void setTargetSize(int width, int height);
    // Pictures that came too late to be shown and were skipped since the last open.
    int droppedFrames() const { return m_dropped; }
    // True once the file in hand turned out unplayable.
    bool failed() const;
    // Whether sound goes to a device (otherwise the system clock leads).
    bool soundActive() const { return m_audioActive; }
    // Seconds from OpenAndPlay to the first picture handed to the sink; -1 before it.
    double firstPictureDelay() const { return m_firstPictureDelay; }

    // What the decoding thread and the owner's thread share.
    struct Shared;

private:
    using Clock = std::chrono::steady_clock;

    void joinWorker();
    void startSound();
    void feedSound();
    double wallClock() const;
    void anchorWall(double at);
    void finishPlaying();
    double playingEnds() const;
    void showPictureAfterPausedSeek();

    std::unique_ptr<PlayerAudioOutput> m_audio;
    FrameSink m_sink;
    std::shared_ptr<Shared> m_shared;
    // The decoding thread; it has nothing to post, Tick collects what it made.
    Worker m_worker{nullptr};

    int m_state = Other;
    bool m_formatDecided = false;
    bool m_audioActive = false;
    int m_outRate = 0, m_outChannels = 0;
    double m_audioBase = 0;
    QByteArray m_pendingSound;
    qint64 m_writtenBytes = 0;
    double m_clock = 0;
    double m_wallBase = 0;
    Clock::time_point m_wallStart;
    int m_dropped = 0;
    double m_lastPicture = 0;
    bool m_pausedSeek = false;
    double m_firstPictureDelay = -1;
    Clock::time_point m_openedAt;
};

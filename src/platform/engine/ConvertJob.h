#pragma once
#include "platform/engine/AvPtr.h"
#include "platform/engine/EnginePresets.h"
#include "platform/engine/MediaProbe.h"
#include "platform/engine/VideoEngine.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <QString>
#include <string>
#include <vector>

// Error codes of ConvertError. 6 is left out: callers treat it as a warning.
enum EngineErrorCode {
    ErrorSource = 1,       // the source cannot be opened or read
    ErrorSettings = 2,     // the settings cannot be met by the chosen format or codec
    ErrorOutput = 3,       // the destination cannot be written
    ErrorCodec = 4,        // decoding, filtering or encoding failed
    ErrorVerify = 5,       // the finished file does not read back as expected
    ErrorDestination = 7,  // the destination exists and may not be replaced
};

// Everything one run needs, copied from the engine when the run starts.
struct JobSettings {
    int choices[EngineChoiceCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    EngineNumbers numbers;
    EngineRunData run;
    int choice(EngineChoice which) const { return choices[int(which)]; }
    QString describe() const;
};

// One conversion: demux and decode on the calling thread, encode and mux on a second
// thread, frames passed through a short queue so both cores work.
class ConvertJob {
public:
    using ProgressFn = std::function<void(int percent, int position, double fps)>;
    ConvertJob(JobSettings settings, ProgressFn progress);
    ~ConvertJob();
    ConvertJob(const ConvertJob &) = delete;
    ConvertJob &operator=(const ConvertJob &) = delete;

    void run();    // blocks until the run has ended; then the results below hold
    void cancel(); // from any thread; run() returns within a fraction of a second

    bool aborted() const { return m_userCancel.load(); }
    int errorCode() const { return m_errorCode; }
    const QString &errorText() const { return m_errorText; }
    const QString &writtenFile() const { return m_written; }

private:
    struct Stream;
    struct Work {
        int stream = -1;
        av::FramePtr frame;   // to encode
        av::PacketPtr packet; // to copy
        bool flush = false;   // end of this stream
    };
    class WorkQueue {
    public:
        bool push(Work &&work, const std::atomic<bool> &stop);
        bool pop(Work &work);
        void close();
        void wake();
    private:
        std::mutex m_mutex;
        std::condition_variable m_changed;
        std::deque<Work> m_items;
        bool m_closed = false;
    };

    bool fail(int code, const QString &text);
    bool failAv(int code, const QString &what, int averror);
    bool stopping() const { return m_stop.load() || m_sizeReached.load(); }

    QString formatName() const;
    bool openSource();
    bool planStreams();
    bool setupVideo(Stream &s, const EnginePresets::VideoCodecRow *row, const AVCodec *codec);
    bool setupAudio(Stream &s, const EnginePresets::AudioCodecRow *row, const AVCodec *codec);
    bool setupCopy(Stream &s);
    std::vector<std::pair<const char *, std::string>> trimOptions() const;
    bool openOutput();
    bool transcode();
    bool decodePacket(Stream &s, const AVPacket *packet);
    bool pullFiltered(Stream &s);
    void encodeLoop();
    bool encodeFrame(Stream &s, AVFrame *frame);
    bool writePacket(Stream &s, AVPacket *packet);
    void reportProgress(double outputSeconds, bool final);
    bool verifyOutput();

    JobSettings m_set;
    ProgressFn m_progress;
    const EnginePresets::FormatRow *m_format = nullptr;
    std::atomic<bool> m_stop{false}, m_userCancel{false}, m_sizeReached{false};
    MediaProbe::Interrupt m_interrupt;
    av::InputPtr m_in;
    av::OutputPtr m_out;
    std::vector<std::unique_ptr<Stream>> m_streams;
    std::vector<int> m_streamOfInput; // input stream index -> m_streams index or -1
    WorkQueue m_queue;
    std::mutex m_errorMutex;
    int m_errorCode = 0;
    QString m_errorText;
    QString m_temp, m_written;
    bool m_wroteVideo = false, m_wroteAudio = false;
    double m_startSeconds = 0, m_lengthSeconds = 0, m_totalSeconds = 0, m_lastSeconds = 0;
    int64_t m_inputStart = 0; // AV_TIME_BASE units
    int64_t m_sizeLimit = 0;
    int64_t m_progressStart = 0, m_lastProgress = 0, m_videoFrames = 0;
};

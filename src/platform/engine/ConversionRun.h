#pragma once
#include "platform/media/AvPtr.h"
#include "platform/engine/ConvertPlan.h"
#include "platform/media/FilterChain.h"
#include "platform/media/MediaProbe.h"
#include "platform/engine/OutputCheck.h"
#include "support/OutputFile.h"
#include "platform/engine/WorkQueue.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <QString>
#include <QTemporaryDir>
#include <vector>

// One conversion: demux and decode on the calling thread, encode and mux on a second
// thread, frames passed through a short queue so both cores work. A run held to one thread
// a codec (runs side by side) does it all on the calling thread.
class ConversionRun {
public:
    using ProgressFn = std::function<void(int percent, int position, double fps)>;
    // A line for the job's log, told once the run is planned (the rates a target size chose).
    using NoteFn = std::function<void(const QString &text)>;
    // With two passes the progress covers both: the first pass is the first half.
    ConversionRun(RunSettings settings, ProgressFn progress, NoteFn note = {});
    ~ConversionRun();
    ConversionRun(const ConversionRun &) = delete;
    ConversionRun &operator=(const ConversionRun &) = delete;

    // Which of the planned streams the run writes: all of them, or, for a run cut into
    // segments, the main picture alone or everything but it. Before run().
    enum class Part { Whole, MainVideo, AllButMainVideo };
    void setPart(Part part) { m_part = part; }
    // The source as a probe just opened it; the run reads on from there. Before run().
    void takeSource(std::unique_ptr<MediaProbe::OpenedInput> opened) { m_given = std::move(opened); }
    // The numbers to convert with, when a search settled them after the run was made. Before run().
    void run();    // blocks until the run has ended; then the results below hold
    void cancel(); // from any thread; run() returns within a fraction of a second
    // From any thread: the run holds between two packets, its threads waiting, until resumed.
    void pause() { m_pause.pause(); }
    void resume() { m_pause.resume(); }

    bool aborted() const { return m_userCancel.load(); }
    int errorCode() const { return m_errorCode; }
    const QString &errorText() const { return m_errorText; }
    const QString &writtenFile() const { return m_written; }
    // A run that succeeded but has something to tell ("source ended at ..."), or empty.
    const QString &warningText() const { return m_warningText; }

private:
    struct Stream;

    bool fail(int code, const QString &text);
    bool failAv(int code, const QString &what, int averror);
    bool stopping() const { return m_stop.load() || m_sizeReached.load(); }

    bool openSource();
    bool plan();
    bool setupVideo(Stream &s, const VideoPlan &plan);
    bool setupAudio(Stream &s, const AudioPlan &plan, bool main);
    bool measureSound();
    bool setupSubtitle(Stream &s, const AVCodec *codec);
    bool convertSubtitle(Stream &s, AVPacket *packet);
    int copyStreamDetails(const Stream &s);
    FilterChain::Options trimOptions() const;
    bool openOutput();
    int writeTags();
    int copyChapters();
    bool openEncoder(Stream &s);
    bool transcode();
    void finishCuts();
    void endStreams();
    bool decodePacket(Stream &s, const AVPacket *packet);
    bool pullFiltered(Stream &s);
    bool hand(Work &&work);
    void encodeLoop();
    bool encodeWork(Work &work);
    bool encodeFrame(Stream &s, AVFrame *frame);
    bool writePacket(Stream &s, AVPacket *packet);
    int64_t heldBytes() const;
    void reportProgress(double outputSeconds, bool final);
    ExpectedOutput expectedOutput() const;
    double declaredSeconds() const;
    bool finishFile();
    bool startPasses();
    bool secondPassFits();
    int64_t secondPassRate() const;
    bool setupPass(AVCodecContext *enc, const VideoPlan &plan);
    void keepPassStats(const AVCodecContext *enc, bool flushed);
    QString targetMiss(int64_t size) const;

    RunSettings m_set;
    Part m_part = Part::Whole;
    ProgressFn m_progress;
    NoteFn m_note;
    ConvertPlan m_plan;
    std::atomic<bool> m_stop{false}, m_userCancel{false}, m_sizeReached{false};
    MediaProbe::Interrupt m_interrupt;
    std::unique_ptr<MediaProbe::OpenedInput> m_given; // its interrupt outlives m_in
    av::InputPtr m_in;
    av::OutputPtr m_out;
    std::unique_ptr<OutputFile> m_file;
    std::vector<std::unique_ptr<Stream>> m_streams;
    std::vector<int> m_streamOfInput; // input stream index -> m_streams index or -1
    WorkQueue m_queue;
    PauseGate m_pause;
    std::mutex m_errorMutex;
    int m_errorCode = 0;
    QString m_errorText;
    QString m_written;
    QString m_warningText;
    std::optional<LoudnessMeasure> m_sound; // the main sound, measured to even out its loudness
    ExpectedOutput m_checkExpected;
    double m_checkDeclared = 0;
    double m_fedSeconds = 0; // the latest frame given to an encoder, from the run's start
    double m_startSeconds = 0, m_lengthSeconds = 0, m_totalSeconds = 0, m_lastSeconds = 0;
    int64_t m_inputStart = 0; // AV_TIME_BASE units
    int64_t m_sizeLimit = 0, m_sizeAtLimit = 0;
    int64_t m_progressStart = 0, m_lastProgress = 0, m_videoFrames = 0;
    // Two passes: 1 while the first runs (video only, nothing written), 2 in the second;
    // 0 with one pass.
    int m_pass = 0;
    QByteArray m_passStats;                // what the first pass learnt, for encoders that hand it over
    int64_t m_passAudioBytes = 0;          // the encoded audio of the first pass
    int64_t m_videoRateShift = 0;          // b/s the second pass's video gains from what the audio left
    std::unique_ptr<QTemporaryDir> m_passDir; // for encoders that keep their own files; removed with the run
};

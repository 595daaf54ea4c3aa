#pragma once
#include "platform/engine/ConversionRun.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <QString>

// One conversion as the engine runs it. A long run given a segment folder encodes its
// picture in segments of about ten seconds, one after another, each a file of its own in
// that folder, and its sound and other streams whole in one more; at the end their packets
// are joined, none encoded again, into the destination. A run killed half way thus loses
// at most the segment in work: a later run of the same settings takes the segments the
// earlier one finished. Any other run is one ConversionRun.
class SegmentedRun {
public:
    using ProgressFn = ConversionRun::ProgressFn;
    using NoteFn = ConversionRun::NoteFn;
    // A segment (0-based) is finished and kept in the segment folder: the picture's
    // segments, then one more for the other streams.
    using SegmentFn = std::function<void(int index)>;
    SegmentedRun(RunSettings settings, ProgressFn progress, NoteFn note, SegmentFn segmentDone);
    ~SegmentedRun();
    SegmentedRun(const SegmentedRun &) = delete;
    SegmentedRun &operator=(const SegmentedRun &) = delete;

    void takeSource(std::unique_ptr<MediaProbe::OpenedInput> opened) { m_given = std::move(opened); }
    // Numbers decided after the settings were given (a likeness target's search); before run().
    void useNumbers(const EngineNumbers &numbers) { m_set.numbers = numbers; }
    void run(); // blocks until the run has ended
    // From any thread, as ConversionRun's.
    void cancel();
    void pause();
    void resume();

    bool aborted() const { return m_userCancel.load(); }
    int errorCode() const { return m_errorCode; }
    const QString &errorText() const { return m_errorText; }
    const QString &writtenFile() const { return m_written; }
    const QString &warningText() const { return m_warningText; }

    // The seconds a segment covers: a whole number of frames of the rate, near ten seconds.
    static double segmentSeconds(AVRational frameRate);
    // How many segments a run of this many seconds takes: none below thirty seconds.
    static int segmentCount(double seconds, AVRational frameRate);

private:
    struct Layout;
    std::optional<Layout> layout();
    void runWhole();
    void runSegments(const Layout &layout);
    // Runs one part into its file; false when the run ends there (failed or stopped).
    bool runPart(RunSettings settings, ConversionRun::Part part, const std::function<void(int, int, double)> &progress,
                 const NoteFn &note);
    bool fail(int code, const QString &text);

    RunSettings m_set;
    ProgressFn m_progress;
    NoteFn m_note;
    SegmentFn m_segmentDone;
    std::unique_ptr<MediaProbe::OpenedInput> m_given;
    std::mutex m_currentMutex;
    ConversionRun *m_current = nullptr; // the part in work, for cancel and pause
    std::atomic<bool> m_stop{false}, m_userCancel{false}, m_paused{false};
    int m_errorCode = 0;
    QString m_errorText, m_written, m_warningText;
    QString m_partWarning; // of the part run last
    double m_lastFps = 0;
};

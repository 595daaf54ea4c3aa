#pragma once
#include "platform/engine/RunSettings.h"
#include "platform/media/MediaFacts.h"
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>

// File information, valid after a successful openSource.
struct SourceInfo {
    MediaFacts facts;
    // Why the last openSource failed, in a line; empty after one that succeeded.
    QString ErrorText;
};

// The converter engine as every window and job sees it. One instance per owner; the
// real one (FFmpegVideoEngine) runs conversions on a worker thread and emits its signals on the
// thread that owns the object. Tests put a fake in its place.
class VideoEngine : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~VideoEngine() override = default;

    // 0 when the file opened and holds an audio or video stream.
    virtual int openSource(const QString &path) = 0;
    // What the last openSource found.
    const SourceInfo &sourceInfo() const { return m_info; }
    // Puts into numbers what a preset choice stands for: a rate preset its rates, a frame
    // rate or sample preset its rate. Other choices stand for no numbers.
    virtual void fillPresetNumbers(EngineChoice which, int position, EngineNumbers &numbers) const = 0;
    // Starts a run of these settings; its events follow. A run of the source openSource
    // opened last reads on from the opened file.
    virtual void start(const RunSettings &settings) = 0;
    virtual void abort() = 0;
    // Holds the run in work where it is, its threads asleep, until resume(); a run started
    // meanwhile holds from its start. An abort or release still ends it.
    virtual void pause() = 0;
    virtual void resume() = 0;
    // Ends the run in work, its temporary file removed, and lets go of the opened source.
    virtual void release() = 0;
    // Where the last run wrote: its destination, or the free name it took when another file
    // came there meanwhile; empty when it wrote nothing.
    const QString &writtenFile() const { return m_writtenFile; }
    // The first of the loudness passes on its own, for a job that gives all its items one
    // gain: the main sound of the run's source within its range, as the run would encode it.
    // Blocks; safe from any thread, beside runs of this engine. No measure with an empty
    // error: no sound to measure; else error says why it failed. cancel stops it early.
    virtual std::optional<LoudnessMeasure> measureLoudness(const RunSettings &settings, const std::atomic<bool> *cancel,
                                                           QString *error) const = 0;
    // A new engine of the same kind, for a run beside this one's; none when this kind
    // cannot run beside itself.
    virtual std::unique_ptr<VideoEngine> makeAnother() const { return nullptr; }

signals:
    void ConvertProgress(int Percent, int Position, double FPS);
    void ConvertDone();
    // A run that wrote its file but has something to tell ("source ended at 0:00:02 of
    // 0:00:06"); it comes just before that run's ConvertDone.
    void ConvertWarning(const QString &Text);
    // A line for the job's log about the run in work, such as the rates a target size chose.
    void ConvertNote(const QString &Text);
    void ConvertError(int Code, const QString &Text);
    // A run kept in segments has finished one (0-based) in its segment folder.
    void ConvertSegmentDone(int Index);

protected:
    SourceInfo m_info;
    QString m_writtenFile;
};

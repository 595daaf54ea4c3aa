#pragma once
#include "platform/burner/CdAudio.h"
#include <QList>
#include <QString>

// One drive the burner component can write to: a real drive over libburn, or the disc
// image drive. The component asks drives on the UI thread and writes on a worker thread;
// tests put fakes in their place.
class BurnerDrive {
public:
    // The stages of a write, in the order a write passes them for every track, the
    // session's closing last.
    enum class Stage { CachingTrack, WritingTrack, ClosingTrack, ClosingSession };

    // Receives a write's reports, on the writing thread.
    class Reporter {
    public:
        virtual ~Reporter() = default;
        virtual void stage(Stage stage, int track) = 0;            // track from 1
        virtual void progress(int percent, int track) = 0;         // of the whole write
        virtual bool stopping() const = 0;                         // the owner is going away
    };

    struct Failure {
        int code = 0;
        QString text; // empty: the write succeeded
        bool failed() const { return !text.isEmpty(); }
    };

    virtual ~BurnerDrive() = default;
    virtual QString name() const = 0;
    // The folder "Browse" opens; empty when there is none to show.
    virtual QString folder() const = 0;
    // Reads the medium's state again (after the tray moved or a disc was written).
    virtual void refresh() = 0;
    virtual QList<int> speeds() const = 0;     // KB/s
    virtual qint64 discSize() const = 0;       // MB
    virtual qint64 discCapacity() const = 0;   // bytes in 2048-byte blocks
    virtual QString discState() const = 0;     // empty when a session can be written
    // Empty when the tray moved, else why not.
    virtual QString openTray() = 0;
    virtual QString closeTray() = 0;
    // Writes the tracks as one audio session; speed in KB/s, 0 for the fastest.
    virtual Failure write(const QVector<CdAudioTrack> &tracks, int speed, Reporter &reporter) = 0;
};

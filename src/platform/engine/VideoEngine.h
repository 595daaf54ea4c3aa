#pragma once
#include "platform/media/MediaFacts.h"
#include "support/OutputFile.h"
#include <QObject>
#include <QString>
#include <memory>

// The list choices of a conversion: 1-based positions in the scenario editor's lists
// (1 = "As Default"), except AudioChannels which is a number (see EngineNumbers).
enum class EngineChoice {
    OutputFormat,
    VideoCodec,
    VideoResolution,
    VideoRatePreset,
    VideoAspect,
    VideoFPSPreset,
    AudioCodec,
    AudioRatePreset,
    AudioSamplePreset,
};
inline constexpr int EngineChoiceCount = 9;

// Numbers of a conversion; -1 lets the engine decide.
struct EngineNumbers {
    int VideoBitrate = -1;    // kb/s
    int VideoMinRate = -1;    // kb/s
    int VideoMaxRate = -1;    // kb/s
    int VideoBufferSize = -1; // kbit
    int VideoQMin = -1;
    int VideoQMax = -1;
    int AudioBitrate = -1;    // kb/s
    int AudioSampleRate = -1; // Hz
    double VideoFrameRate = -1;
    int AudioChannels = 0;    // 0 as source, 1 mono, 2 stereo
    // The whole file's size to aim at, in MB of 1048576 bytes: the video rate (or, with no
    // video, the audio rate) is worked out from it. 0 = none.
    double TargetSizeMB = 0;
};

// What one run converts.
struct EngineRunData {
    QString SourceFile;
    QString DestinationFile; // reads back empty after a run that wrote nothing
    int RangeStart = 0;      // seconds
    int RangeLength = 0;     // seconds, 0 = to the end
    int RangeSizeMB = 0;     // 0 = no size limit
    QString MetaTitle, MetaAuthor, MetaComment;
    bool OverwriteOutput = false;
    // The file at the destination the user agreed to replace, as the job found it when it
    // was planned; any other file found there when the run ends is kept, and the output
    // then takes the first free "name (n).ext".
    FileIdentity ReplaceableFile;
    // Threads each codec of the run may use: runs side by side share the cores rather than
    // each spreading over all of them. 0 = one a core.
    int CodecThreads = 0;
};

// File information, valid after a successful OpenSource.
struct SourceInfo {
    MediaFacts facts;
    // Why the last OpenSource failed, in a line; empty after one that succeeded.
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

    // Setting a preset choice fills the numbers it stands for at once; numbers set
    // afterwards override them.
    virtual void setChoice(EngineChoice which, int position) { m_choices[int(which)] = position; }
    int choice(EngineChoice which) const { return m_choices[int(which)]; }

    EngineNumbers numbers;
    EngineRunData run;
    SourceInfo info;

    // 0 when the file opened and holds an audio or video stream. Resets the range.
    virtual int OpenSource(const QString &path) = 0;
    virtual void PrepareConvert() = 0;
    virtual void StartConvert() = 0;
    virtual void AbortConvert() = 0;
    virtual void ReleaseEngine() = 0;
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

protected:
    int m_choices[EngineChoiceCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
};

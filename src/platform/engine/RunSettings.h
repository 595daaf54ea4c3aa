#pragma once
#include "platform/engine/Loudness.h"
#include "support/OutputFile.h"
#include <QList>
#include <QString>
#include <optional>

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
    // The picture's size in pixels, over the resolution's; -1 for the resolution's.
    int VideoWidth = -1, VideoHeight = -1;
    int AudioChannels = 0;    // 0 as source, 1 mono, 2 stereo
    // The whole file's size to aim at, in MB of 1048576 bytes: the video rate (or, with no
    // video, the audio rate) is worked out from it. 0 = none.
    double TargetSizeMB = 0;
    // The SSIM the video aims at (0 < x < 1): the engine searches the codec's quality setting
    // on samples of the source before the whole run. 0 = none.
    double TargetSSIM = 0;
    // The video codec's quality setting on its own scale (CRF, quantizer); the bit rate then
    // plays no part. -1 = none.
    double VideoQuality = -1;
};

// What one run converts.
struct EngineRunData {
    QString SourceFile;
    QString DestinationFile;
    double RangeStart = 0;   // seconds
    double RangeLength = 0;  // seconds, 0 = to the end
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
    // A range cut on the asked pictures where the video is copied: the pictures from the
    // cut to the next keyframe, and those at the end that depend on pictures past it, are
    // encoded again with the source's codec, the rest copied. Without it a copied range
    // starts at the range's start but is encoded whole.
    bool ExactCut = false;
    // The source streams the user left out, as the item keeps them: indexes in the
    // source, comma-separated ("1,3"); empty carries every stream the format holds.
    QString UnchosenStreams;
    // Where a long run keeps the segments it encodes one after another and joins at the
    // end, so that an interrupted run can go on from its last finished segment; empty: the
    // run is made whole. The segments named in SegmentsDone (0-based: the picture's, then
    // one for the other streams) were finished by an earlier run of the same settings and
    // are taken as they are.
    QString SegmentFolder;
    QList<int> SegmentsDone;
};

// The stream indexes of a stream choice's text, ascending and without repeats; none when
// the text is not a comma-separated list of stream indexes. An empty text is an empty list.
std::optional<QList<int>> ParseStreamChoice(const QString &text);
// The text of a stream choice, as ParseStreamChoice reads it back.
QString StreamChoiceText(QList<int> indexes);

// Everything one run needs, handed to the engine whole when the run starts; nothing of it
// changes while the run lasts.
struct RunSettings {
    int choices[EngineChoiceCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    EngineNumbers numbers;
    EngineRunData run;
    LoudnessSettings loudness;
    int choice(EngineChoice which) const { return choices[int(which)]; }
    // Every field, as a block of lines for the log.
    QString describe() const;
};

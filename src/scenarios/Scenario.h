#pragma once
#include <QString>

// A converting scenario: fields named after the XML tags of its file, in file order. The
// fields after AudioProfile were added later: a file without one of them holds it unset.
struct Scenario {
    QString Prefix = QStringLiteral("[file_name].[convert_extension]");
    QString ConvertTo = QStringLiteral("AVI - Audio-Video Interleave");
    QString VideoCodec = QStringLiteral("As Default");
    QString VideoResolution = QStringLiteral("As Default");
    QString ManualRes = QStringLiteral("1");
    QString ManualResX = QStringLiteral("-1");
    QString ManualResY = QStringLiteral("-1");
    QString VideoRate = QStringLiteral("As Default");
    QString VideoAspect = QStringLiteral("As Default");
    QString VideoFPS = QStringLiteral("As Default");
    QString VideoBitrate = QStringLiteral("-1");
    QString VideoMinRate = QStringLiteral("-1");
    QString VideoMaxRate = QStringLiteral("-1");
    QString VideoBufferSize = QStringLiteral("-1");
    QString VideoQMin = QStringLiteral("-1");
    QString VideoQMax = QStringLiteral("-1");
    QString VideoFPSx = QStringLiteral("-1");
    QString AudioCodec = QStringLiteral("As Default");
    QString AudioRate = QStringLiteral("As Default");
    QString AudioBitrate = QStringLiteral("-1");
    QString AudioSample = QStringLiteral("As Default");
    QString txtAudioSample = QStringLiteral("-1");
    QString AudioChannels = QStringLiteral("As Default");
    QString AudioProfile = QStringLiteral("As Default");
    // The size the whole output file aims at, in MB (1 MB = 1048576 bytes); empty or not
    // a positive number = no target.
    QString TargetSizeMB;
    // The integrated loudness every item's sound is brought to, in LUFS (such as -23, -16
    // or -14); empty = the sound's loudness is left as it is.
    QString LoudnessLUFS;
    // The highest true peak the evened sound may reach, in dBTP; empty = -1.
    QString TruePeakDBTP;
    // "1": one gain for the whole job, so the items keep their differences (album mode);
    // empty or "0": each item its own.
    QString LoudnessAlbum;
    // The picture likeness (SSIM, 0 to 1) the video aims at: the encoder's quality setting is
    // searched on samples of each item. Empty = no target.
    QString TargetSSIM;
    // The video codec's own quality setting (CRF, quantizer), on the codec's scale; empty =
    // the bit rate decides.
    QString VideoQuality;

    bool operator==(const Scenario &) const = default;
};

// The fields of a Scenario by position, in file order.
enum class ScenarioField {
    Prefix, ConvertTo, VideoCodec, VideoResolution, ManualRes, ManualResX, ManualResY,
    VideoRate, VideoAspect, VideoFPS, VideoBitrate, VideoMinRate, VideoMaxRate,
    VideoBufferSize, VideoQMin, VideoQMax, VideoFPSx, AudioCodec, AudioRate, AudioBitrate,
    AudioSample, txtAudioSample, AudioChannels, AudioProfile, TargetSizeMB, LoudnessLUFS, TruePeakDBTP,
    LoudnessAlbum, TargetSSIM, VideoQuality,
};
inline constexpr int ScenarioFieldCount = 30;

// Field access by position, so files, comparisons and editors walk the fields in one order.
QString &scenarioValue(Scenario &scenario, ScenarioField field);
const QString &scenarioValue(const Scenario &scenario, ScenarioField field);

/*
 * Maps each ScenarioField to its Scenario member through a table of member pointers indexed by the
 * enum's position. Because of this, the table order must match the enum order entry for entry.
 */
#include "scenarios/Scenario.h"

namespace {
using Member = QString Scenario::*;
// Sized by ScenarioFieldCount. A new field needs its struct member, its enum entry, the count and
// an entry here, all at the same position.
constexpr Member kMembers[ScenarioFieldCount] = {
    &Scenario::Prefix, &Scenario::ConvertTo, &Scenario::VideoCodec, &Scenario::VideoResolution,
    &Scenario::ManualRes, &Scenario::ManualResX, &Scenario::ManualResY, &Scenario::VideoRate,
    &Scenario::VideoAspect, &Scenario::VideoFPS, &Scenario::VideoBitrate, &Scenario::VideoMinRate,
    &Scenario::VideoMaxRate, &Scenario::VideoBufferSize, &Scenario::VideoQMin, &Scenario::VideoQMax,
    &Scenario::VideoFPSx, &Scenario::AudioCodec, &Scenario::AudioRate, &Scenario::AudioBitrate,
    &Scenario::AudioSample, &Scenario::txtAudioSample, &Scenario::AudioChannels, &Scenario::AudioProfile,
    &Scenario::TargetSizeMB, &Scenario::LoudnessLUFS, &Scenario::TruePeakDBTP, &Scenario::LoudnessAlbum,
    &Scenario::TargetSSIM, &Scenario::VideoQuality,
};
}

QString &scenarioValue(Scenario &scenario, ScenarioField field) { return scenario.*kMembers[int(field)]; }

const QString &scenarioValue(const Scenario &scenario, ScenarioField field)
{
    return scenario.*kMembers[int(field)];
}

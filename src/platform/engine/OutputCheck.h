#pragma once
#include "platform/media/MediaProbe.h"

#include <optional>
#include <QString>

extern "C" {
#include <libavcodec/codec_id.h>
}

// What one stream of a finished file must read back as.
struct ExpectedStream {
    AVCodecID codec = AV_CODEC_ID_NONE;
    int sampleRate = 0; // audio only
    int channels = 0;   // audio only
};

// What a finished file must read back as: the container of its format, the streams the
// plan chose, and the length the run fed to the encoders.
struct ExpectedOutput {
    const char *muxer = nullptr;
    std::optional<ExpectedStream> video, audio;
    double seconds = 0;
};

// How far the length of a file may stray from what was fed to it, and how far what a
// source delivered may fall short of its declared length before that is reported: encoder
// delay and padding and the last frame's length stay well inside it.
double lengthTolerance(double seconds);

// Reads the file back: its container, then each expected stream decoded up to its first
// frame for the codec, sample rate and channel count it really has, then every packet
// for its length. Empty when all is as expected, else the reason in a line.
QString checkOutput(const QString &path, const ExpectedOutput &expected, MediaProbe::Interrupt &interrupt);

#pragma once
#include <QString>
#include <cmath>
#include <optional>

// What probing a media file found, as numbers. A value the file does not tell is 0.
struct VideoStreamFacts {
    QString codec; // FFmpeg's name for it: "h264"
    int width = 0, height = 0;
    double frameRate = 0; // frames a second
    qint64 bitRate = 0;   // bits a second

    bool operator==(const VideoStreamFacts &) const = default;
};

struct AudioStreamFacts {
    QString codec;
    int sampleRate = 0; // Hz
    int channels = 0;
    qint64 bitRate = 0; // bits a second

    bool operator==(const AudioStreamFacts &) const = default;
};

struct MediaFacts {
    double durationSeconds = 0;
    std::optional<VideoStreamFacts> video; // a cover picture is not video
    std::optional<AudioStreamFacts> audio;

    // False when the file was not probed or could not be: nothing here is known then.
    bool probed() const { return video || audio; }
    // The duration to the nearest second, as the time column shows it.
    int wholeSeconds() const { return int(std::llround(durationSeconds)); }

    bool operator==(const MediaFacts &) const = default;
};

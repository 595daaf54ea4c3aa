#pragma once
#include "EngineTestSupport.h"
#include "scenarios/Scenario.h"
#include <QString>

// A short clip with MPEG-4 video and MP3 audio, as a user's camera might give.
inline bool makeClip(const QString &path, int seconds = 2)
{
    const QString d = QString::number(seconds);
    return enginetest::makeClip(path, {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=" + d, "-f", "lavfi",
                                       "-i", "sine=frequency=440:duration=" + d, "-shortest", "-c:v", "mpeg4",
                                       "-c:a", "mp3"});
}

inline Scenario mp3Scenario()
{
    Scenario s;
    s.ConvertTo = QStringLiteral("MP3 - MPEG-1 Audio Layer 3");
    s.VideoCodec = QStringLiteral("Empty");
    s.AudioCodec = QStringLiteral("MP3 (LAME)");
    return s;
}

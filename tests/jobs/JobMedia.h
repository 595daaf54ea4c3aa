/*
 * Helpers for tests that need real media. makeClip asks the ffmpeg program found on the PATH to
 * write a short clip from a generated test picture and a sine tone. mp3Scenario fills a Scenario
 * for MP3 output with no video codec.
 */
#pragma once
#include "scenarios/Scenario.h"
#include <QProcess>
#include <QStandardPaths>
#include <QString>

// Short test clips made by the ffmpeg program from its generated sources.
inline bool makeClip(const QString &path, int seconds = 2)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    // Without ffmpeg no clip is made, and callers that get false skip their test.
    if (ffmpeg.isEmpty())
        return false;
    const QString d = QString::number(seconds);
    return QProcess::execute(ffmpeg, {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                      "testsrc=size=160x120:rate=25:duration=" + d, "-f", "lavfi", "-i",
                                      "sine=frequency=440:duration=" + d, "-shortest", "-c:v", "mpeg4", "-c:a",
                                      "mp3", path}) == 0;
}

inline Scenario mp3Scenario()
{
    Scenario s;
    s.ConvertTo = QStringLiteral("MP3 - MPEG-1 Audio Layer 3");
    s.VideoCodec = QStringLiteral("Empty");
    s.AudioCodec = QStringLiteral("MP3 (LAME)");
    return s;
}

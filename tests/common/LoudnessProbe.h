#pragma once
// The loudness of a file as the ffmpeg program's own EBU R128 meter reads it, to check the
// engine's work with a measure of its own.
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

struct ProbedLoudness {
    bool ok = false;
    double integrated = 0; // LUFS
    double truePeak = 0;   // dBTP
};

// input: the ffmpeg arguments that open the sound ("-i", path; or a raw format first).
inline ProbedLoudness probeLoudness(const QStringList &input)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-nostats"} + input +
                                               QStringList{"-map", "0:a:0", "-af", "ebur128=peak=true:framelog=verbose", "-f", "null", "-"});
    ProbedLoudness result;
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return result;
    const QString log = QString::fromUtf8(ffmpeg.readAllStandardError());
    const auto last = [&log](const QString &pattern, double &value) {
        QRegularExpressionMatchIterator it = QRegularExpression(pattern).globalMatch(log);
        bool found = false;
        while (it.hasNext()) {
            value = it.next().captured(1).toDouble();
            found = true;
        }
        return found;
    };
    result.ok = last(QStringLiteral("I:\\s+(-?[0-9.]+) LUFS"), result.integrated) &&
                last(QStringLiteral("Peak:\\s+(-?[0-9.inf]+) dBFS"), result.truePeak);
    return result;
}

inline ProbedLoudness probeLoudness(const QString &path) { return probeLoudness(QStringList{"-i", path}); }

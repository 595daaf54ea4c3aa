/*
 * Turns a RunSettings into the readable block the job log shows, and converts a stream choice
 * between its comma-separated text and a list of indexes. describe() builds one line per part with
 * the small helpers below, then slips the loudness line in before the tags only when loudness is
 * on. ParseStreamChoice and StreamChoiceText both sort and drop repeats, so a list written by one
 * reads back the same through the other.
 */
#include "platform/engine/RunSettings.h"
#include "platform/engine/EnginePresets.h"

#include <QStringList>
#include <algorithm>

using namespace EnginePresets;

namespace {
// -1 leaves a number to the engine.
QString numberText(double value, const char *unit = nullptr)
{
    // -1 is the EngineNumbers default for "the engine decides". For example, numberText(-1,
    // "kb/s") gives "auto", while numberText(800, "kb/s") gives "800 kb/s".
    if (value == -1)
        return QStringLiteral("auto");
    const QString number = QString::number(value);
    // With no unit the bare number is shown, as for qmin and qmax.
    return unit ? number + QLatin1Char(' ') + QLatin1String(unit) : number;
}

QString channelsText(int channels)
{
    // 0 means "as the source", following EngineNumbers. Any other count beyond stereo is printed
    // as its number, so 6 gives "6".
    switch (channels) {
    case 0: return QStringLiteral("as the source");
    case 1: return QStringLiteral("mono");
    case 2: return QStringLiteral("stereo");
    default: return QString::number(channels);
    }
}

QString quoted(const QString &text)
{
    // The quotes keep an empty tag visible in the log as "" rather than as nothing.
    return QLatin1Char('"') + text + QLatin1Char('"');
}
}

// One block in the manner of an encoder's job log: a line a part, its details indented.
QString RunSettings::describe() const
{
    // Each entry prints the choice's 1-based position, then in quotes the entry text of the row
    // that at() finds in the given list for that position.
    const auto entry = [this](EngineChoice which, auto rows) {
        return QStringLiteral("%1 \"%2\"").arg(choice(which)).arg(QLatin1String(at(rows, choice(which)).entry));
    };
    const FileIdentity &replaceable = run.ReplaceableFile;
    QStringList lines;
    lines << QStringLiteral(" * source: ") + run.SourceFile
          << QStringLiteral("   + range: start %1 s, length %2, size limit %3")
                 .arg(run.RangeStart)
                 .arg(run.RangeLength == 0 ? QStringLiteral("to the end") : QStringLiteral("%1 s").arg(run.RangeLength))
                 .arg(run.RangeSizeMB == 0 ? QStringLiteral("none") : QStringLiteral("%1 MB").arg(run.RangeSizeMB))
          << QStringLiteral(" * destination: ") + run.DestinationFile
          << QStringLiteral("   + overwrite: %1, replaceable file: %2")
                 .arg(run.OverwriteOutput ? QStringLiteral("yes") : QStringLiteral("no"),
                      replaceable.exists() ? QStringLiteral("device %1 inode %2").arg(replaceable.device).arg(replaceable.inode)
                                           : QStringLiteral("none"))
          << QStringLiteral(" * format: ") + entry(EngineChoice::OutputFormat, formats())
          << QStringLiteral(" * video: codec %1, resolution %2, aspect %3")
                 .arg(entry(EngineChoice::VideoCodec, videoCodecs()), entry(EngineChoice::VideoResolution, resolutions()),
                      entry(EngineChoice::VideoAspect, aspects()))
          << QStringLiteral("   + rate: preset %1, bitrate %2, min %3, max %4, buffer %5, qmin %6, qmax %7")
                 .arg(entry(EngineChoice::VideoRatePreset, videoRates()), numberText(numbers.VideoBitrate, "kb/s"),
                      numberText(numbers.VideoMinRate, "kb/s"), numberText(numbers.VideoMaxRate, "kb/s"),
                      numberText(numbers.VideoBufferSize, "kbit"), numberText(numbers.VideoQMin),
                      numberText(numbers.VideoQMax))
          << QStringLiteral("   + picture size: ") +
                 (numbers.VideoWidth > 0 && numbers.VideoHeight > 0
                      ? QStringLiteral("%1x%2").arg(numbers.VideoWidth).arg(numbers.VideoHeight)
                      : QStringLiteral("by the resolution"))
          << QStringLiteral("   + frame rate: preset %1, %2")
                 .arg(entry(EngineChoice::VideoFPSPreset, frameRates()), numberText(numbers.VideoFrameRate, "fps"))
          << QStringLiteral(" * audio: codec %1, channels %2")
                 .arg(entry(EngineChoice::AudioCodec, audioCodecs()), channelsText(numbers.AudioChannels))
          << QStringLiteral("   + rate: preset %1, bitrate %2")
                 .arg(entry(EngineChoice::AudioRatePreset, audioRates()), numberText(numbers.AudioBitrate, "kb/s"))
          << QStringLiteral("   + sample rate: preset %1, %2")
                 .arg(entry(EngineChoice::AudioSamplePreset, samples()), numberText(numbers.AudioSampleRate, "Hz"))
          << QStringLiteral(" * target size: ") +
                 (numbers.TargetSizeMB > 0 ? QString::number(numbers.TargetSizeMB) + QStringLiteral(" MB") : QStringLiteral("none"))
          << QStringLiteral(" * quality: SSIM target %1, setting %2")
                 .arg(numbers.TargetSSIM > 0 ? QString::number(numbers.TargetSSIM) : QStringLiteral("none"),
                      numbers.VideoQuality >= 0 ? QString::number(numbers.VideoQuality) : QStringLiteral("none"))
          << QStringLiteral(" * tags: title %1, author %2, comment %3")
                 .arg(quoted(run.MetaTitle), quoted(run.MetaAuthor), quoted(run.MetaComment))
          << QStringLiteral(" * codec threads: ") +
                 (run.CodecThreads == 0 ? QStringLiteral("one a core") : QString::number(run.CodecThreads))
          << QStringLiteral(" * cut on the asked pictures: ") + (run.ExactCut ? QStringLiteral("yes") : QStringLiteral("no"))
          << QStringLiteral(" * streams left out: ") +
                 (run.UnchosenStreams.isEmpty() ? QStringLiteral("none") : run.UnchosenStreams)
          << QStringLiteral(" * segments: ") +
                 (run.SegmentFolder.isEmpty() ? QStringLiteral("none")
                                              : QStringLiteral("in %1, %2 done").arg(quoted(run.SegmentFolder)).arg(run.SegmentsDone.size()));
    // Told only when asked for, so the block of a run without it reads as it always did.
    if (loudness.on()) {
        // The tags line is found by its prefix, so this text must match the one written above. If
        // no line matched, find_if would return end() and the loudness line would go last.
        const auto tags = std::find_if(lines.begin(), lines.end(),
                                       [](const QString &line) { return line.startsWith(QLatin1String(" * tags: ")); });
        lines.insert(tags, QStringLiteral(" * loudness: ") + describeLoudness(loudness));
    }
    // Lines are joined with no trailing newline.
    return lines.join(QLatin1Char('\n'));
}

std::optional<QList<int>> ParseStreamChoice(const QString &text)
{
    QList<int> indexes;
    // An empty text is a valid choice meaning no stream is left out. It gives an empty list, not
    // nullopt.
    if (text.isEmpty())
        return indexes;
    for (const QString &part : text.split(QLatin1Char(','))) {
        bool ok = false;
        // Spaces around an index are allowed, but an empty part is refused. Because toInt fails on
        // it, "1,,3" or "1," gives nullopt.
        const int index = part.trimmed().toInt(&ok);
        // No container holds anywhere near this many streams; a larger number is damage.
        if (!ok || index < 0 || index > 65535)
            return std::nullopt;
        indexes << index;
    }
    // Sorting and dropping repeats make equal choices compare equal: "3, 1,3" gives {1,3}.
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    return indexes;
}

QString StreamChoiceText(QList<int> indexes)
{
    // The list is taken by value, so the same normalising leaves the caller's list untouched. For
    // example, {3,1,3} gives "1,3", which ParseStreamChoice reads back as {1,3}, and an empty list
    // gives empty text.
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    QStringList parts;
    for (int index : std::as_const(indexes))
        parts << QString::number(index);
    return parts.join(QLatin1Char(','));
}

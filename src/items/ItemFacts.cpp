/*
 * Turns probed media facts into an item row's display texts, and fills rows' facts by probing
 * their sources. SetItemFacts sets the kind, time and stream texts from the facts; ProbeItemFacts
 * and ProbedRows set only the facts and leave the texts as they were read.
 */
#include "items/ItemFacts.h"
#include "items/ItemsListFile.h"
#include "platform/engine/VideoEngine.h"
#include "support/TextHelpers.h"
#include <QRegularExpression>

namespace {
// The rate gets three decimals, then trailing zeros and a bare point are dropped: 29.97 gives
// "29.970" and then "29.97"; 25 gives "25".
QString rateText(double framesPerSecond)
{
    if (framesPerSecond <= 0)
        return {};
    return QString::number(framesPerSecond, 'f', 3).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

QString kbpsText(qint64 bitsPerSecond)
{
    // Rounds to the nearest kilobit: 127600 gives "128 kb/s"; zero or less gives empty text.
    return bitsPerSecond > 0 ? QStringLiteral("%1 kb/s").arg((bitsPerSecond + 500) / 1000) : QString();
}
}

void SetItemFacts(ItemRow &row, const MediaFacts &facts)
{
    row.facts = facts;
    row.Type = facts.video ? 2 : 3;
    row.Time = SecondsToTimeText(facts.wholeSeconds());
    const VideoStreamFacts video = facts.video.value_or(VideoStreamFacts{});
    row.VidCodec = video.codec;
    row.VidResolution = facts.video ? QStringLiteral("%1x%2").arg(video.width).arg(video.height) : QString();
    row.VidFPS = rateText(video.frameRate);
    row.VidBitrate = kbpsText(video.bitRate);
    const AudioStreamFacts audio = facts.audio.value_or(AudioStreamFacts{});
    row.AudCodec = audio.codec;
    row.AudSamples = facts.audio ? QStringLiteral("%1 Hz").arg(audio.sampleRate) : QString();
    row.AudBitrate = kbpsText(audio.bitRate);
    row.AudChannels = QString::number(audio.channels);
    // Built last, because the Info text is made from the stream texts set above.
    row.Info = ItemInfoText(row);
}

void ProbeItemFacts(ItemRow &row, VideoEngine &engine)
{
    row.facts = engine.openSource(row.Source) == 0 ? engine.sourceInfo().facts : MediaFacts{};
}

QVector<ItemRow> ProbedRows(QVector<ItemRow> rows, VideoEngine &engine)
{
    for (ItemRow &row : rows)
        ProbeItemFacts(row, engine);
    return rows;
}

#pragma once
#include "platform/media/MediaFacts.h"
#include <QString>

// One media item: 25 fields named after the tags of the list file, in column order, the
// streams left out, and
// the facts its media texts were made from.
struct ItemRow {
    int Inc = 1;  // 1 marked, 0 unmarked
    int Type = 2; // 2 has video, 3 audio only
    QString ItemName;
    QString Time;
    QString Size;
    QString Range = QStringLiteral("All");
    QString Progress = QStringLiteral("Ready.");
    QString Source;
    QString RangeAll = QStringLiteral("1");
    QString RangeStart;
    QString RangeLen;
    QString RangeMB;
    QString Info;
    QString TagTitle, TagAuth, TagComment;
    QString VidCodec, VidResolution, VidFPS, VidBitrate;
    QString AudCodec, AudSamples, AudBitrate, AudChannels;
    QString COL_PERCENT = QStringLiteral("0");
    // The source streams the user unticked, as a stream choice's text ("1,3"); empty:
    // every stream is carried. Not a grid column: the list file holds it after the 25
    // fields only when it is set, so lists that never used it read and write as before.
    QString UnchosenStreams;
    // Not in the list file: probed once when the item is added or its list is loaded, and
    // what every reader of the item's length or streams goes by, whatever its texts say.
    MediaFacts facts;

    bool operator==(const ItemRow &) const = default;
};

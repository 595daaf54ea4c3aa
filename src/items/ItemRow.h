#pragma once
#include <QString>

// One media item: 25 fields named after the tags of the list file, in column order.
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

    bool operator==(const ItemRow &) const = default;
};

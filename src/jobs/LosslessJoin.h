#pragma once
#include "platform/engine/RunSettings.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

struct AVOutputFormat;

// A join whose scenario keeps the codecs ("Same"): the items' packets are copied into the
// joined file, none decoded, when their streams agree with the first item's; an item that
// disagrees is encoded alone to match the first.
struct LosslessJoinPlan {
    const AVOutputFormat *muxer = nullptr;
    // The first item's stream i goes into the joined file's stream streamMap[i], or -1.
    std::vector<int> streamMap;
    // Per item, in row order: what keeps it from being copied as it is, or empty.
    QStringList differences;
};

// The plan of a join of the sources with these settings (of the first source): none when
// the settings do not copy every stream they keep, or the first source cannot be read.
std::optional<LosslessJoinPlan> planLosslessJoin(const QStringList &sources, const RunSettings &settings);

// What keeps a file from following the first in a join of that stream map, in a few
// words; empty when its packets can be copied after the first's.
QString joinDifference(const QString &first, const QString &other, const std::vector<int> &streamMap);

// Turns settings made from the join's scenario into settings that encode another file like
// the first: its codecs, picture size, frame rate, sample rate and channels. False when the
// first file's codecs have no encoder among the lists.
bool encodeLikeFirst(const QString &first, RunSettings &settings);

#pragma once
#include "platform/media/MediaProbe.h"

#include <QString>
#include <vector>

struct AVOutputFormat;

// One file whose packets go into a joined file. Pieces of one chain follow each other in
// time, each starting where the one before it ended; chains run side by side from the
// start (the pictures of a run cut into segments in one, its sound in another).
struct PacketJoinPiece {
    QString path;
    int chain = 0;
    // This file's stream i goes into the joined file's stream streamMap[i]; -1 leaves it out.
    std::vector<int> streamMap;
};

struct PacketJoinResult {
    QString error;      // why the join failed, in a line; empty when it succeeded
    double seconds = 0; // the joined file's length
};

// Copies the packets of the pieces, none decoded, into one file of the muxer at path. Each
// joined stream takes its codec parameters from the first piece that feeds it, so the
// pieces must agree on them; the global tags and chapters come from the piece tagsFrom.
PacketJoinResult joinPackets(const std::vector<PacketJoinPiece> &pieces, const AVOutputFormat *muxer,
                             const QString &path, size_t tagsFrom, MediaProbe::Interrupt &interrupt);

// Whether two streams can follow each other in one joined stream by copying their packets:
// the same codec, picture size and pixel format, or sample rate, format and channels, the
// same time base and the same codec headers.
bool streamsJoinable(const AVStream *a, const AVStream *b);

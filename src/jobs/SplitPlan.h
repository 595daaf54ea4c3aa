#pragma once
#include <QString>

enum class SplitMode { Parts, Seconds };

// How a source is cut: PieceCount pieces of PieceLength seconds from 0, the last one
// running to the end of the source. The count is the number of pieces made, so the user
// is shown what is made.
struct SplitPlan {
    bool Refused = true; // "Source file length is to small."
    int PieceLength = 0;
    int PieceCount = 0;

    int start(int pieceNumber) const { return (pieceNumber - 1) * PieceLength; }
    // 0 for the last piece: it runs to the end, whatever the source's fraction of a second.
    int length(int pieceNumber) const { return pieceNumber < PieceCount ? PieceLength : 0; }
};

// boxText: the parts box for SplitMode::Parts, the seconds box for SplitMode::Seconds.
// Parts: the length is the source's seconds divided by the parts, to the nearest whole
// number (halves to even), shortened when that would leave the last part without any of
// the source. Seconds: pieces of that length. Refused when a piece would be shorter than
// a second, or the source is not longer than one piece.
SplitPlan PlanSplit(int sourceSeconds, SplitMode mode, const QString &boxText);

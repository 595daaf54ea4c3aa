#pragma once
#include <QString>

enum class SplitMode { Parts, Seconds };

// How a source is cut: PieceCount pieces of PieceLength seconds from 0, the last one
// running to the end of the source. The count is the number of pieces made, so the user
// is shown what is made.
struct SplitPlan {
    bool Refused = true; // "Source file length is to small."
    double PieceLength = 0;
    int PieceCount = 0;

    double start(int pieceNumber) const { return (pieceNumber - 1) * PieceLength; }
    // 0 for the last piece: it runs to the end, whatever is left of the source.
    double length(int pieceNumber) const { return pieceNumber < PieceCount ? PieceLength : 0; }
};

// boxText: the parts box for SplitMode::Parts, the seconds box for SplitMode::Seconds.
// Parts: that many pieces of equal length, to the millisecond (10 s in 6 parts: six of
// 1.667 s). Seconds: pieces of that many whole seconds of the source's whole seconds.
// Refused when a piece would be shorter than a second, or the source is not longer than
// one piece.
SplitPlan PlanSplit(double sourceSeconds, SplitMode mode, const QString &boxText);

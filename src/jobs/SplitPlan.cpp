#include "jobs/SplitPlan.h"
#include <cmath>

SplitPlan PlanSplit(int sourceSeconds, SplitMode mode, const QString &boxText)
{
    SplitPlan plan;
    bool numeric = false;
    const double value = boxText.trimmed().toDouble(&numeric);
    if (!numeric || !std::isfinite(value) || value < 1 || value > 1e9)
        return plan;
    if (mode == SplitMode::Parts) {
        const int parts = int(std::nearbyint(value));
        int length = int(std::nearbyint(double(sourceSeconds) / parts));
        // Rounding up may leave no source for the last parts: 10 s in 6 parts gives 2 s,
        // and a sixth part would start at 10 s.
        if (qint64(length) * (parts - 1) >= sourceSeconds)
            length = sourceSeconds / parts;
        if (length < 1)
            return plan;
        plan.PieceLength = length;
        plan.PieceCount = parts;
    } else {
        const int seconds = int(value);
        if (seconds < 1 || sourceSeconds <= seconds)
            return plan;
        plan.PieceLength = seconds;
        plan.PieceCount = (sourceSeconds + seconds - 1) / seconds;
    }
    plan.Refused = false;
    return plan;
}

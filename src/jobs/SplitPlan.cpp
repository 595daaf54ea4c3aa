/*
 * Reads the typed number and cuts the source's length into a SplitPlan. Every rejection returns
 * the default plan, which is refused, and only the last step clears Refused, after both fields
 * have been set.
 */
#include "jobs/SplitPlan.h"
#include <cmath>

SplitPlan PlanSplit(double sourceSeconds, SplitMode mode, const QString &boxText)
{
    SplitPlan plan;
    bool numeric = false;
    const double value = boxText.trimmed().toDouble(&numeric);
    if (!numeric || !std::isfinite(value) || value < 1 || value > 1e9)
        return plan;
    if (mode == SplitMode::Parts) {
        const int parts = int(std::nearbyint(value));
        // Whole milliseconds, so the pieces' ranges read the same when written as text.
        const double length = std::floor(sourceSeconds * 1000.0 / parts) / 1000.0;
        if (length < 1)
            return plan;
        plan.PieceLength = length;
        plan.PieceCount = parts;
    } else {
        const int seconds = int(value);
        const int whole = int(std::nearbyint(sourceSeconds));
        if (seconds < 1 || whole <= seconds)
            return plan;
        plan.PieceLength = seconds;
        // The count is rounded up: 125 whole seconds in 60-second pieces gives (125 + 59) / 60 = 3
        // pieces, and the third holds the last 5 s.
        plan.PieceCount = (whole + seconds - 1) / seconds;
    }
    plan.Refused = false;
    return plan;
}

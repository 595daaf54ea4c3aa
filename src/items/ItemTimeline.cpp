/*
 * Keeps a timeline position clamped to the item's length, moves it by frames or by sorted
 * keyframes, and turns marks at the position into a whole-second range. setMedia should come
 * first, since setPosition and both marks clamp to the length it sets.
 */
#include "items/ItemTimeline.h"
#include <algorithm>
#include <cmath>

namespace {
// Keyframe times come from packet stamps and positions from sums of frame steps: within a
// millisecond they are the same moment.
constexpr double kSameMoment = 1e-3;
}

void ItemTimeline::setMedia(double length, double frameRate)
{
    m_length = std::isfinite(length) ? std::max(0.0, length) : 0.0;
    m_frameRate = std::isfinite(frameRate) && frameRate > 0 ? frameRate : 0.0;
    // Keeps an earlier position inside a shorter new length.
    m_position = std::clamp(m_position, 0.0, m_length);
}

void ItemTimeline::setKeyframes(QList<double> times)
{
    // Sorted so that stepKeyframe can binary-search the list.
    std::sort(times.begin(), times.end());
    m_keyframes = std::move(times);
}

void ItemTimeline::setPosition(double seconds)
{
    m_position = std::isfinite(seconds) ? std::clamp(seconds, 0.0, m_length) : 0.0;
}

double ItemTimeline::frame() const { return m_frameRate > 0 ? 1.0 / m_frameRate : 1.0 / 25; }

int ItemTimeline::wholeLength() const { return int(std::llround(m_length)); }

void ItemTimeline::stepFrame(int direction)
{
    setPosition(m_position + (direction < 0 ? -frame() : frame()));
}

bool ItemTimeline::stepKeyframe(int direction)
{
    if (direction > 0) {
        // The millisecond margin skips a keyframe at the current position, so +1 does not stay on
        // the keyframe it already sits at.
        const auto next = std::upper_bound(m_keyframes.cbegin(), m_keyframes.cend(), m_position + kSameMoment);
        if (next == m_keyframes.cend() || *next > m_length)
            return false;
        m_position = *next;
        return true;
    }
    const auto after = std::lower_bound(m_keyframes.cbegin(), m_keyframes.cend(), m_position - kSameMoment);
    if (after == m_keyframes.cbegin())
        return false;
    // A keyframe stamped before 0 lands at 0.
    m_position = std::max(0.0, *std::prev(after));
    return true;
}

void ItemTimeline::markIn()
{
    const int end = wholeLength();
    // A position of 12.7 gives 12; 12.9995 gives 13, because the margin counts it as that second.
    const int start = std::min(int(std::floor(m_position + kSameMoment)), end);
    Range r = m_range.value_or(Range{0, end});
    r.start = start;
    if (r.until <= start)
        r.until = end;
    m_range = r;
}

void ItemTimeline::markOut()
{
    const int end = wholeLength();
    // A position of 12.3 gives 13; 12.0005 gives 12.
    const int until = std::clamp(int(std::ceil(m_position - kSameMoment)), 0, end);
    Range r = m_range.value_or(Range{0, end});
    r.until = until;
    if (r.start >= until)
        r.start = 0;
    m_range = r;
}

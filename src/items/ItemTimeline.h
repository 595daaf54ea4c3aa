#pragma once
#include <QList>
#include <optional>

// Where the item properties window's timeline stands: the position, the range the user
// marks on it with I and O, and the steps by frame and by keyframe. Times are seconds
// from the item's start. The range is held in whole seconds, as the item keeps it.
class ItemTimeline {
public:
    // length: the item's duration; frameRate: frames a second (0 when not known, then a
    // frame is taken as a 25th of a second).
    void setMedia(double length, double frameRate);
    // Keyframe times, in any order.
    void setKeyframes(QList<double> times);

    double length() const { return m_length; }
    double position() const { return m_position; }
    const QList<double> &keyframes() const { return m_keyframes; }
    // Moves to a time within the item.
    void setPosition(double seconds);

    // One frame on (+1) or back (-1), never past either end.
    void stepFrame(int direction);
    // To the next keyframe after the position (+1) or the last one before it (-1); false,
    // and the position stays, when there is none that way.
    bool stepKeyframe(int direction);

    // The range marked: start and until, whole seconds; start < until unless a mark sits
    // at an end of the item. None until the range is set.
    struct Range {
        int start = 0, until = 0;
        bool operator==(const Range &) const = default;
    };
    std::optional<Range> range() const { return m_range; }
    void setRange(std::optional<Range> range) { m_range = range; }
    // I: the range starts at the position (its second). A start at or after the range's
    // end keeps the new start and lets the end go to the item's end.
    void markIn();
    // O: the range ends at the position (rounded up to its second, so the frame shown is
    // in). An end at or before the range's start keeps the new end and lets the start go
    // to the item's start.
    void markOut();

private:
    int wholeLength() const;
    double frame() const;

    double m_length = 0, m_frameRate = 0, m_position = 0;
    QList<double> m_keyframes; // ascending
    std::optional<Range> m_range;
};

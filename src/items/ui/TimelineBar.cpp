/*
 * Draws an ItemTimeline across a track inset from the widget's edges, and turns left presses and
 * left-button drags into positionPicked signals. xOf maps seconds to a pixel column and secondsAt
 * maps a column back to seconds. Both use the track's width minus one, so time 0 lies on the
 * track's left pixel and the full length on its right pixel. The widget only reads the timeline.
 */
#include "items/ui/TimelineBar.h"
#include "items/ItemTimeline.h"
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {
constexpr int kMargin = 6;
}

TimelineBar::TimelineBar(const ItemTimeline *timeline, QWidget *parent) : QWidget(parent), m_timeline(timeline)
{
    setObjectName(QStringLiteral("picTimeline"));
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(QStringLiteral("Left/Right: one frame, Shift+Left/Right: one keyframe, I: range start, O: range end"));
}

QSize TimelineBar::sizeHint() const { return {360, 34}; }
QSize TimelineBar::minimumSizeHint() const { return {120, 34}; }

// The track is inset 6 pixels at the sides and 4 at the top and bottom.
QRect TimelineBar::track() const { return rect().adjusted(kMargin, 4, -kMargin, -4); }

int TimelineBar::xOf(double seconds) const
{
    const QRect t = track();
    const double length = m_timeline->length();
    // For a 100-pixel track and a 60-second length, 30 seconds lands at left + lround(30 / 60 *
    // 99) = left + 50; a zero length puts everything at the left edge.
    return t.left() + (length > 0 ? int(std::lround(seconds / length * (t.width() - 1))) : 0);
}

double TimelineBar::secondsAt(int x) const
{
    const QRect t = track();
    // The share is clamped, so a drag past either end picks 0 or the full length; a track one
    // pixel wide or less always gives 0.
    const double share = t.width() > 1 ? double(x - t.left()) / (t.width() - 1) : 0;
    return std::clamp(share, 0.0, 1.0) * m_timeline->length();
}

void TimelineBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect t = track();
    p.fillRect(t, palette().color(QPalette::Base));
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(t.adjusted(0, 0, -1, -1));
    if (const auto range = m_timeline->range()) {
        QColor band = palette().color(QPalette::Highlight);
        band.setAlpha(110);
        const int left = xOf(range->start), right = xOf(range->until);
        // max keeps a range that ends before it starts from turning into an inverted rectangle.
        p.fillRect(QRect(QPoint(left, t.top() + 1), QPoint(std::max(left, right), t.bottom() - 1)), band);
    }
    // One tick a pixel column however many keyframes fall on it.
    p.setPen(palette().color(QPalette::Text));
    int lastX = -1;
    for (double at : m_timeline->keyframes()) {
        const int x = xOf(at);
        if (x != lastX)
            p.drawLine(x, t.bottom() - 7, x, t.bottom() - 1);
        lastX = x;
    }
    // The position line is dark highlight when the widget has focus and red otherwise, and it
    // spans the widget's full height rather than only the track.
    p.setPen(QPen(hasFocus() ? palette().color(QPalette::Highlight).darker(150) : QColor(Qt::red), 2));
    const int x = xOf(m_timeline->position());
    p.drawLine(x, rect().top(), x, rect().bottom());
}

void TimelineBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit positionPicked(secondsAt(int(event->position().x())));
}

void TimelineBar::mouseMoveEvent(QMouseEvent *event)
{
    // buttons() rather than button(), because during a move button() reports no button.
    if (event->buttons() & Qt::LeftButton)
        emit positionPicked(secondsAt(int(event->position().x())));
}

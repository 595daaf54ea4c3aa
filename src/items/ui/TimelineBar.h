#pragma once
#include <QWidget>

class ItemTimeline;

// The item properties window's timeline: the item's length from left to right, its
// keyframes as ticks, the marked range as a band and the position as a line. A click or a
// drag picks a position; the keys are the window's.
class TimelineBar : public QWidget {
    Q_OBJECT
public:
    explicit TimelineBar(const ItemTimeline *timeline, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void positionPicked(double seconds);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QRect track() const;
    // The time under an x coordinate of the widget.
    double secondsAt(int x) const;
    int xOf(double seconds) const;

    const ItemTimeline *m_timeline;
};

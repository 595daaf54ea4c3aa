#pragma once
#include <QSlider>

// A position slider for players: a click puts the handle where the mouse is, a drag
// seeks where it is let go, and positions the player reports never count as the user's.
class SeekSlider : public QSlider {
    Q_OBJECT
public:
    explicit SeekSlider(QWidget *parent = nullptr);

    // The player's length and position; ignored while the user holds the handle.
    void showPosition(int maximum, int value);

signals:
    void seekRequested(int value);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool m_showing = false;
};

#pragma once
#include <QImage>
#include <QWidget>

struct PlayerFrame;

// A black video area showing the latest picture, centred; the player scales pictures
// to the area's size beforehand.
class VideoSurface : public QWidget {
    Q_OBJECT
public:
    explicit VideoSurface(QWidget *parent = nullptr);

    void showFrame(const PlayerFrame &frame);
    void clear();
    // The picture shown now; null while the area is blank.
    const QImage &picture() const { return m_picture; }
    // The area in device pixels, the size pictures are made for.
    QSize pixelSize() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_picture;
};

#include "platform/player/ui/VideoSurface.h"
#include "platform/player/PlayEngine.h"
#include <QPainter>

VideoSurface::VideoSurface(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(16, 16);
}

void VideoSurface::showFrame(const PlayerFrame &frame)
{
    // The image shares the frame's bytes; the copy held by the image keeps them alive.
    const QByteArray pixels = frame.pixels;
    m_picture = QImage(reinterpret_cast<const uchar *>(pixels.constData()), frame.width, frame.height, frame.stride,
                       QImage::Format_RGB32)
                    .copy();
    m_picture.setDevicePixelRatio(devicePixelRatioF());
    update();
}

void VideoSurface::clear()
{
    m_picture = QImage();
    update();
}

QSize VideoSurface::pixelSize() const { return size() * devicePixelRatioF(); }

void VideoSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_picture.isNull())
        return;
    const QSizeF shown = m_picture.deviceIndependentSize().scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_picture);
}

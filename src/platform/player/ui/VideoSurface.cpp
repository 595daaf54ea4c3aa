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
    // The image reads the frame's bytes where they are, holding a share of them for as long
    // as it or any copy of it lives: the player fills again only bytes nobody holds.
    auto *held = new QByteArray(frame.pixels);
    m_picture = QImage(
        reinterpret_cast<const uchar *>(held->constData()), frame.width, frame.height, frame.stride,
        QImage::Format_RGB32, [](void *bytes) { delete static_cast<QByteArray *>(bytes); }, held);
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

/*
 * A horizontal QSlider that emits seekRequested for user moves only: plain value changes when not
 * dragging, the value on release, and clicks off the handle that jump straight there.
 */
#include "platform/player/ui/SeekSlider.h"
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>

SeekSlider::SeekSlider(QWidget *parent) : QSlider(Qt::Horizontal, parent)
{
    connect(this, &QSlider::valueChanged, this, [this](int value) {
        // Values set by showPosition and values passed mid-drag emit nothing; a drag seeks once,
        // on release.
        if (!m_showing && !isSliderDown())
            emit seekRequested(value);
    });
    connect(this, &QSlider::sliderReleased, this, [this] { emit seekRequested(value()); });
}

void SeekSlider::showPosition(int maximum, int value)
{
    // A held handle is left where the user has it.
    if (isSliderDown())
        return;
    m_showing = true;
    setMaximum(maximum);
    setValue(value);
    m_showing = false;
}

void SeekSlider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
        if (!handle.contains(event->position().toPoint())) {
            // Jump straight to the place clicked, rather than a page at a time.
            const int span = width() - handle.width();
            const int x = int(event->position().x()) - handle.width() / 2;
            // The slider is not down, so the resulting valueChanged seeks at once.
            setValue(QStyle::sliderValueFromPosition(minimum(), maximum(), x, span));
            event->accept();
            return;
        }
    }
    QSlider::mousePressEvent(event);
}

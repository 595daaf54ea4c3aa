/*
 * Plays a file or script in its own window by pulling RGB32 frames from ScriptPictures on a QTimer
 * set to the source's frame time. play opens the source, writes its size or the failure reason
 * into the status label, and starts the timer. Each timeout calls showNext, which stops the timer
 * and marks the status "end" once no frame comes back.
 */
#include "effects/ui/ScriptPlayerWindow.h"

#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>

ScriptPlayerWindow::ScriptPlayerWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("ScriptPlayerWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("picVideo"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setMinimumSize(320, 240);
    m_picture->setStyleSheet(QStringLiteral("background: black;"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setWordWrap(true);
    layout->addWidget(m_picture, 1);
    layout->addWidget(m_status);
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &ScriptPlayerWindow::showNext);
}

bool ScriptPlayerWindow::play(const QString &path)
{
    setWindowTitle(path);
    m_pictures = std::make_unique<ScriptPictures>();
    QString reason;
    if (!m_pictures->open(path, reason)) {
        m_status->setText(QStringLiteral("Cannot play %1: %2").arg(path, reason));
        m_pictures.reset();
        return false;
    }
    m_status->setText(QStringLiteral("%1x%2").arg(m_pictures->width()).arg(m_pictures->height()));
    // Example: 25 frames a second gives 0.04 s, so 40 ms; 29.97 gives 33 ms after truncation; any
    // frame time under 1 ms is raised to 1 ms.
    m_timer->start(std::max(1, int(m_pictures->frameSeconds() * 1000)));
    showNext();
    return true;
}

void ScriptPlayerWindow::showNext()
{
    QByteArray rgb;
    if (!m_pictures || !m_pictures->next(rgb)) {
        m_timer->stop();
        m_status->setText(m_status->text() + QStringLiteral(" - end"));
        return;
    }
    // The QImage only wraps rgb's bytes, four per pixel, so copy() takes the pixels before rgb
    // goes out of scope.
    const QImage image(reinterpret_cast<const uchar *>(rgb.constData()), m_pictures->width(), m_pictures->height(),
                       m_pictures->width() * 4, QImage::Format_RGB32);
    m_picture->setPixmap(QPixmap::fromImage(image.copy()));
    ++m_shown;
}

void ScriptPlayerWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

ScriptPlayerWindow *ShowPlayerWindow(const QString &path, QWidget *owner)
{
    auto *window = new ScriptPlayerWindow(owner);
    window->resize(480, 400);
    // Shows the window before play so a failure text is visible in it.
    window->show();
    window->play(path);
    return window;
}

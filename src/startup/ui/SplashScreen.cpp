/*
 * Builds a centred, borderless splash with the title, the version and a status line. It fades in
 * by stepping the window opacity while pumping events, and closes and deletes itself on a
 * double-click.
 */
#include "startup/ui/SplashScreen.h"
#include "settings/AppIdentity.h"
#include "support/ui/Dialogs.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

SplashScreen::SplashScreen(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("g_frmSplash"));
    // Closing deletes the widget, so anyone holding a pointer to it must expect it to vanish.
    setAttribute(Qt::WA_DeleteOnClose);
    const AppIdentity &id = appIdentity();
    setWindowTitle(id.title());
    SetWindowIcon(this, QStringLiteral("AAA"));
    resize(420, 200);

    auto *layout = new QVBoxLayout(this);
    auto *strip = new QLabel(id.title(), this);
    strip->setObjectName(QStringLiteral("lblTitle"));
    QFont big = strip->font();
    big.setPointSize(big.pointSize() + 10);
    big.setBold(true);
    strip->setFont(big);
    auto *version = new QLabel(QStringLiteral("Version ") + id.DisplayVersion, this);
    version->setObjectName(QStringLiteral("lblVersion"));
    m_lblStatus = new QLabel(this);
    m_lblStatus->setObjectName(QStringLiteral("lblStatus"));
    layout->addWidget(strip);
    layout->addWidget(version);
    layout->addStretch();
    layout->addWidget(m_lblStatus);
    ApplyBackColor(this);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void SplashScreen::fadeIn()
{
    // There are 26 steps from 0 to 250 in tens, each pumping events for about 5 ms, so the fade
    // takes at least about 130 ms. 250/255 stops short of opaque, hence the final 1.0.
    for (int alpha = 0; alpha <= 250; alpha += 10) {
        setWindowOpacity(alpha / 255.0);
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() <= 5)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    setWindowOpacity(1.0);
}

void SplashScreen::setStatus(const QString &text)
{
    m_lblStatus->setText(text);
    // repaint paints at once, since start-up does not return to the event loop between status
    // changes.
    m_lblStatus->repaint();
}

QString SplashScreen::status() const { return m_lblStatus->text(); }

void SplashScreen::mouseDoubleClickEvent(QMouseEvent *)
{
    close();
}


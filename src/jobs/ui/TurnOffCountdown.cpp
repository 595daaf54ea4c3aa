/*
 * Shows a small always-on-top dialog that counts down in seconds and then shuts the computer down,
 * unless Cancel is pressed first. StartShutDown sets the count, starts a one-second timer and
 * ticks at once; each tick shows the count and lowers it, and the tick that finds zero stops the
 * timer and calls TurnOffNow. Shutdown Now takes the same ending at once, while Cancel stops the
 * timer and just closes. TurnOffNow asks the system to shut down and then closes every window of
 * the application.
 */
#include "jobs/ui/TurnOffCountdown.h"
#include "settings/AppIdentity.h"
#include "platform/system/Shutdown.h"
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TurnOffCountdown::TurnOffCountdown(QWidget *parent)
    // CustomizeWindowHint: only the hints named here, so no minimise or maximise box.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmTurnOff"));
    setWindowTitle(QStringLiteral("Turn Off Computer"));
    // The dialog appears without taking the focus from the window in use.
    setAttribute(Qt::WA_ShowWithoutActivating);

    auto *layout = new QVBoxLayout(this);
    auto *lblText = new QLabel(QStringLiteral("Computer will shutdown in"), this);
    lblText->setAlignment(Qt::AlignCenter);
    // The fixed-size window is as wide as its contents: wide enough for its caption too.
    lblText->setMinimumWidth(fontMetrics().horizontalAdvance(windowTitle()) + 120);
    lblSecToShutDown = new QLabel(this);
    lblSecToShutDown->setObjectName(QStringLiteral("lblSecToShutDown"));
    lblSecToShutDown->setAlignment(Qt::AlignCenter);
    QFont big = lblSecToShutDown->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 2);
    lblSecToShutDown->setFont(big);
    auto *lblSeconds = new QLabel(QStringLiteral("Seconds"), this);
    lblSeconds->setAlignment(Qt::AlignCenter);

    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdTurnOffNow = new QPushButton(QStringLiteral("Shutdown Now"), this);
    cmdTurnOffNow->setObjectName(QStringLiteral("cmdTurnOffNow"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdTurnOffNow);

    lblApplInfo = new QLabel(appIdentity().title(), this);
    lblApplInfo->setObjectName(QStringLiteral("lblApplInfo"));
    QFont small = lblApplInfo->font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    lblApplInfo->setFont(small);

    layout->addWidget(lblText);
    layout->addWidget(lblSecToShutDown);
    layout->addWidget(lblSeconds);
    layout->addLayout(buttons);
    layout->addWidget(lblApplInfo);
    // The fixed size constraint sizes the window to its contents and does not allow resizing.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The timer fires once a second; one tick is one second of the count.
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &TurnOffCountdown::tick);
    connect(cmdCancel, &QPushButton::clicked, this, &TurnOffCountdown::cancelTurnOff);
    connect(cmdTurnOffNow, &QPushButton::clicked, this, &TurnOffCountdown::turnOffNow);
}

void TurnOffCountdown::StartShutDown(int m_countFrom)
{
    m_secondsLeft = m_countFrom;
    lblSecToShutDown->setText(QString::number(m_countFrom));
    Timer1.start();
    // The first tick runs at once. Example with 3: it shows 3, then after one, two and three
    // seconds 2, 1 and 0, and the tick that shows 0 shuts down. A count of zero or less shuts down
    // on this first tick.
    tick();
}

void TurnOffCountdown::tick()
{
    lblSecToShutDown->setText(QString::number(m_secondsLeft));
    // The count is shown before it is lowered, so the label reads the seconds still to wait.
    if (m_secondsLeft > 0) {
        --m_secondsLeft;
    } else {
        Timer1.stop();
        TurnOffNow();
    }
}

void TurnOffCountdown::cancelTurnOff()
{
    // The timer is stopped before closing, so no later tick can start the shutdown.
    Timer1.stop();
    close();
}

void TurnOffCountdown::turnOffNow()
{
    Timer1.stop();
    // The count and the label are set to zero so the window shows the end it has reached.
    m_secondsLeft = 0;
    lblSecToShutDown->setText(QStringLiteral("0"));
    TurnOffNow();
}

void TurnOffCountdown::TurnOffNow()
{
    // A refused request changes nothing here: the application closes either way, through
    // the main window's own closing (one exit question, then its unload).
    ShutdownSystem();
    close();
    QApplication::closeAllWindows();
}

void TurnOffCountdown::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The base runs first so the frame geometry is known; the frame is then centred on the
    // screen's available area.
    if (const QScreen *screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void ShowTurnOffCountdown(int seconds, QWidget *parent)
{
    // The dialog lives on the stack, and exec() blocks until it closes.
    TurnOffCountdown window(parent);
    window.StartShutDown(seconds);
    window.exec();
}

/*
 * Shows a stay-on-top countdown that drops by one each second and then requests a system power-off
 * and closes every window. StartShutDown stores the count, starts the 1000 ms timer and runs one
 * tick at once. Each Timer1_Timer shows the current count and decrements it, and turns off when it
 * finds zero. Cancel stops the timer and closes the window; Shutdown Now jumps straight to zero.
 * ShowTurnOffCountdown runs the window modally as a stack object.
 */
#include "jobs/ui/frmTurnOff.h"
#include "settings/AppIdentity.h"
#include "platform/system/Shutdown.h"
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

frmTurnOff::frmTurnOff(QWidget *parent)
    // CustomizeWindowHint: only the hints named here, so no minimise or maximise box.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmTurnOff"));
    setWindowTitle(QStringLiteral("Turn Off Computer"));
    // The window appears without taking keyboard focus from the window in use.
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
    // Doubles the inherited point size for the seconds figure.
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
    // Together with MSWindowsFixedSizeDialogHint, the window size is pinned to the layout's size
    // hint.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &frmTurnOff::Timer1_Timer);
    connect(cmdCancel, &QPushButton::clicked, this, &frmTurnOff::cmdCancel_Click);
    connect(cmdTurnOffNow, &QPushButton::clicked, this, &frmTurnOff::cmdTurnOffNow_Click);
}

// Trace for 3: the immediate call shows 3 and leaves 2. The ticks then show 2, 1 and 0, and the
// third tick, three seconds after the start, turns off. A count of zero or less turns off within
// this call.
void frmTurnOff::StartShutDown(int lNumOfSec)
{
    lNumOfSecToShutDown = lNumOfSec;
    lblSecToShutDown->setText(QString::number(lNumOfSec));
    Timer1.start();
    Timer1_Timer();
}

void frmTurnOff::Timer1_Timer()
{
    lblSecToShutDown->setText(QString::number(lNumOfSecToShutDown));
    if (lNumOfSecToShutDown > 0) {
        --lNumOfSecToShutDown;
    } else {
        // The timer is stopped first so no further tick arrives during the power-off request.
        Timer1.stop();
        TurnOffNow();
    }
}

void frmTurnOff::cmdCancel_Click()
{
    Timer1.stop();
    close();
}

void frmTurnOff::cmdTurnOffNow_Click()
{
    Timer1.stop();
    lNumOfSecToShutDown = 0;
    // The label is set to 0 so the window reads zero while the power-off request runs.
    lblSecToShutDown->setText(QStringLiteral("0"));
    TurnOffNow();
}

void frmTurnOff::TurnOffNow()
{
    // A refused request changes nothing here: the application closes either way, through
    // the main window's own closing (one exit question, then its unload).
    ShutdownSystem();
    // ShutdownSystem's result is not checked; the window and then every top-level window are
    // closed regardless.
    close();
    QApplication::closeAllWindows();
}

void frmTurnOff::showEvent(QShowEvent *event)
{
    // Centring is done after the base showEvent, once the frame geometry is known, on the
    // available area of the window's current screen.
    QDialog::showEvent(event);
    if (const QScreen *screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void ShowTurnOffCountdown(int seconds, QWidget *parent)
{
    // Lives on the stack, and exec blocks until the window closes.
    frmTurnOff window(parent);
    window.StartShutDown(seconds);
    window.exec();
}

#pragma once
#include <QDialog>
#include <QTimer>

class QLabel;
class QPushButton;

// The countdown before the computer is turned off at the end of a job. It stays above
// other windows without taking the focus from them.
class TurnOffCountdown : public QDialog {
    Q_OBJECT
public:
    explicit TurnOffCountdown(QWidget *parent = nullptr);

    void StartShutDown(int m_countFrom);
    // Requests the power-off and closes the application, whether or not it was accepted.
    void TurnOffNow();
    int secondsLeft() const { return m_secondsLeft; }
    bool isCounting() const { return Timer1.isActive(); }
    // One 1000 ms tick; public so a test can step the count.
    void tick();

private:
    void cancelTurnOff();
    void turnOffNow();
    void showEvent(QShowEvent *event) override;

    QLabel *lblSecToShutDown = nullptr;
    QLabel *lblApplInfo = nullptr;
    QPushButton *cmdCancel = nullptr;
    QPushButton *cmdTurnOffNow = nullptr;
    QTimer Timer1;
    int m_secondsLeft = 0;
};

// Shows the countdown modally; returns when it closes.
void ShowTurnOffCountdown(int seconds, QWidget *parent = nullptr);

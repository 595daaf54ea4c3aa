#pragma once
#include <QObject>
#include <csignal>
#include <initializer_list>
#include <vector>

class QSocketNotifier;

// Unix signals as a Qt signal on the event loop. The handler only writes the signal's
// number into a pipe, the one thing a handler may safely do; everything else happens on
// the loop, or when the owner drains the pipe between steps that block the loop. Objects
// may live side by side when their signals differ; each gives the previous handlers back
// when it goes.
class SignalPipe : public QObject {
    Q_OBJECT
public:
    enum class Repeat {
        Tell,          // every arrival is told
        EndsProcess,   // a second arrival of a signal already received ends the process by it, at once
    };
    SignalPipe(std::initializer_list<int> numbers, Repeat repeat, QObject *parent = nullptr);
    ~SignalPipe() override;

    // Tells what has arrived, also while the event loop is not running.
    void drain();

signals:
    void arrived(int signalNumber);

private:
    std::vector<int> m_numbers;
    std::vector<struct sigaction> m_previous;
    int m_pipe[2] = {-1, -1};
    QSocketNotifier *m_notifier = nullptr;
};

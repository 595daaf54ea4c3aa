#pragma once
#include <QObject>

class QSocketNotifier;

// SIGINT, SIGTERM, SIGHUP and SIGQUIT as a Qt signal on the event loop, so a headless command can
// stop its job cleanly instead of dying with a temporary file left behind. The handler
// only writes the signal's number into a pipe; everything else happens on the loop.
// One object at a time; the previous handlers come back when it goes.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    // The first signal received, 0 when none.
    int received() const { return m_received; }

signals:
    void caught(int signalNumber);

private:
    void readPipe();

    int m_pipe[2] = {-1, -1};
    QSocketNotifier *m_notifier = nullptr;
    int m_received = 0;
};

#pragma once
#include "startup/SignalPipe.h"
#include <QObject>

// SIGINT, SIGTERM, SIGHUP and SIGQUIT as a Qt signal on the event loop, so a headless command can
// stop its job cleanly instead of dying with a temporary file left behind. The handler
// only writes the signal's number into a pipe; everything else happens on the loop, or
// when the command asks between steps that block it (probing files). A second signal of
// the kind already received ends the process at once, by that signal: a user who presses
// Ctrl-C twice does not wait for a clean stop. What its runs were writing is locked by the
// process alone, so the next job in that folder removes it.
// One object at a time; the previous handlers come back when it goes.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);

    // The first signal received, 0 when none.
    int received() const { return m_received; }
    // The first signal received, also while the event loop is not running.
    int poll();

signals:
    void caught(int signalNumber);

private:
    SignalPipe m_pipe;
    int m_received = 0;
};

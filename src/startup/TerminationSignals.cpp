/*
 * Records the first termination signal that comes through the pipe and emits caught once for it;
 * poll drains the pipe first, so arrivals count even without the event loop.
 */
#include "startup/TerminationSignals.h"

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent), m_pipe({SIGINT, SIGTERM, SIGHUP, SIGQUIT}, SignalPipe::Repeat::EndsProcess)
{
    connect(&m_pipe, &SignalPipe::arrived, this, [this](int number) {
        if (m_received)
            return;
        m_received = number;
        emit caught(number);
    });
}

int TerminationSignals::poll()
{
    m_pipe.drain();
    return m_received;
}

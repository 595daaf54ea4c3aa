#include "startup/TerminationSignals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr int Handled[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The write end of the pipe, for the handler: a handler can reach nothing else. It is
// set before the handlers are installed and cleared after they are removed.
volatile sig_atomic_t pipeWriteEnd = -1;
volatile sig_atomic_t firstReceived = 0;
struct sigaction previous[std::size(Handled)];

void onSignal(int number)
{
    if (firstReceived == number) {
        // The default action, at once: the process ends as killed by this signal.
        signal(number, SIG_DFL);
        raise(number);
        return;
    }
    if (firstReceived == 0)
        firstReceived = number;
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    if (pipeWriteEnd >= 0)
        [[maybe_unused]] const ssize_t written = ::write(pipeWriteEnd, &byte, 1);
    errno = savedErrno;
}
}

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    pipeWriteEnd = m_pipe[1];
    m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(Handled); ++i)
        sigaction(Handled[i], &action, &previous[i]);
}

TerminationSignals::~TerminationSignals()
{
    if (m_pipe[0] < 0)
        return;
    for (std::size_t i = 0; i < std::size(Handled); ++i)
        sigaction(Handled[i], &previous[i], nullptr);
    pipeWriteEnd = -1;
    firstReceived = 0;
    delete m_notifier;
    ::close(m_pipe[0]);
    ::close(m_pipe[1]);
}

int TerminationSignals::poll()
{
    readPipe();
    return m_received;
}

void TerminationSignals::readPipe()
{
    unsigned char byte = 0;
    while (::read(m_pipe[0], &byte, 1) == 1) {
        if (m_received)
            continue;
        m_received = byte;
        emit caught(byte);
    }
}

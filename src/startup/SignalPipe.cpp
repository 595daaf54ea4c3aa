#include "startup/SignalPipe.h"

#include <QSocketNotifier>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
// What a handler can reach, by signal number: the write end of its pipe plus one (0 = none),
// whether a repeat ends the process, and whether the signal has arrived. Set before the
// handler is installed and cleared after it is removed.
volatile sig_atomic_t writeEndOf[NSIG] = {};
volatile sig_atomic_t repeatEnds[NSIG] = {};
volatile sig_atomic_t arrivedBefore[NSIG] = {};

void onSignal(int number)
{
    if (repeatEnds[number] && arrivedBefore[number]) {
        // The default action, at once: the process ends as killed by this signal.
        signal(number, SIG_DFL);
        raise(number);
        return;
    }
    arrivedBefore[number] = 1;
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    if (writeEndOf[number] > 0)
        [[maybe_unused]] const ssize_t written = ::write(writeEndOf[number] - 1, &byte, 1);
    errno = savedErrno;
}
}

SignalPipe::SignalPipe(std::initializer_list<int> numbers, Repeat repeat, QObject *parent)
    : QObject(parent), m_numbers(numbers), m_previous(numbers.size())
{
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalPipe::drain);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < m_numbers.size(); ++i) {
        const int number = m_numbers[i];
        writeEndOf[number] = m_pipe[1] + 1;
        repeatEnds[number] = repeat == Repeat::EndsProcess;
        arrivedBefore[number] = 0;
        sigaction(number, &action, &m_previous[i]);
    }
}

SignalPipe::~SignalPipe()
{
    if (m_pipe[0] < 0)
        return;
    for (std::size_t i = 0; i < m_numbers.size(); ++i) {
        sigaction(m_numbers[i], &m_previous[i], nullptr);
        writeEndOf[m_numbers[i]] = 0;
    }
    delete m_notifier;
    ::close(m_pipe[0]);
    ::close(m_pipe[1]);
}

void SignalPipe::drain()
{
    if (m_pipe[0] < 0)
        return;
    unsigned char byte = 0;
    while (::read(m_pipe[0], &byte, 1) == 1)
        emit arrived(byte);
}

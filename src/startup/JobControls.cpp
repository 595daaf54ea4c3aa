#include "startup/JobControls.h"
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr int Handled[] = {SIGTSTP, SIGCONT, SIGUSR1};

volatile sig_atomic_t controlPipe = -1;
struct sigaction previous[std::size(Handled)];

void onSignal(int number)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    if (controlPipe >= 0)
        [[maybe_unused]] const ssize_t written = ::write(controlPipe, &byte, 1);
    errno = savedErrno;
}

bool inForeground()
{
    return isatty(STDIN_FILENO) == 1 && tcgetpgrp(STDIN_FILENO) == getpgrp();
}
}

JobControls::JobControls(QObject *parent) : QObject(parent)
{
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    controlPipe = m_pipe[1];
    m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &JobControls::readPipe);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(Handled); ++i)
        sigaction(Handled[i], &action, &previous[i]);
}

void JobControls::readKeysFromTerminal()
{
    if (m_keys || isatty(STDIN_FILENO) != 1 || tcgetattr(STDIN_FILENO, &m_saved) != 0)
        return;
    m_keys = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(m_keys, &QSocketNotifier::activated, this, &JobControls::readKeys);
    takeTerminal();
}

JobControls::~JobControls()
{
    giveTerminalBack();
    if (m_pipe[0] < 0)
        return;
    for (std::size_t i = 0; i < std::size(Handled); ++i)
        sigaction(Handled[i], &previous[i], nullptr);
    controlPipe = -1;
    delete m_notifier;
    ::close(m_pipe[0]);
    ::close(m_pipe[1]);
}

// Keys without Enter and without echo; Ctrl-C still raises SIGINT. Only in the foreground:
// a background process that touches the terminal is stopped by it.
void JobControls::takeTerminal()
{
    m_keysOn = m_keys && inForeground();
    if (m_keys)
        m_keys->setEnabled(m_keysOn);
    if (!m_keysOn)
        return;
    termios keys = m_saved;
    keys.c_lflag &= ~tcflag_t(ICANON | ECHO);
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &keys);
}

void JobControls::giveTerminalBack()
{
    if (m_keysOn)
        tcsetattr(STDIN_FILENO, TCSANOW, &m_saved);
    m_keysOn = false;
    if (m_keys)
        m_keys->setEnabled(false);
}

void JobControls::readKeys()
{
    // One key an activation: the terminal gives at least one byte once it is readable.
    char key = 0;
    if (::read(STDIN_FILENO, &key, 1) != 1) {
        giveTerminalBack(); // nothing more to read, and nothing to wake the loop for
        return;
    }
    if (key == 'p' || key == 'P')
        emit pauseToggled();
    else if (key == 's' || key == 'S')
        emit stopAfterItemAsked();
}

void JobControls::readPipe()
{
    unsigned char byte = 0;
    while (::read(m_pipe[0], &byte, 1) == 1) {
        switch (byte) {
        case SIGTSTP:
            emit pauseAsked();
            // Then the stop the shell asked for, with the terminal as the shell left it.
            giveTerminalBack();
            ::raise(SIGSTOP);
            break;
        case SIGCONT:
            takeTerminal();
            emit resumeAsked();
            break;
        case SIGUSR1: emit stopAfterItemAsked(); break;
        default: break;
        }
    }
}

#include "startup/JobControls.h"
#include <QSocketNotifier>
#include <csignal>
#include <unistd.h>

namespace {
bool inForeground()
{
    return isatty(STDIN_FILENO) == 1 && tcgetpgrp(STDIN_FILENO) == getpgrp();
}
}

JobControls::JobControls(QObject *parent)
    : QObject(parent), m_pipe({SIGTSTP, SIGCONT, SIGUSR1}, SignalPipe::Repeat::Tell)
{
    connect(&m_pipe, &SignalPipe::arrived, this, &JobControls::onSignal);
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

void JobControls::onSignal(int number)
{
    switch (number) {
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

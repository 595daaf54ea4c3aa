#pragma once
#include "startup/SignalPipe.h"
#include <QObject>
#include <termios.h>

class QSocketNotifier;

// How a user steers a running headless job besides stopping it: SIGTSTP (Ctrl-Z) pauses
// the job before the process stops as the shell expects, SIGCONT resumes it; SIGUSR1 asks
// it to stop after the item in work. Once readKeysFromTerminal is called, when stdin is
// the terminal and the command runs in its foreground, the key "p" pauses and resumes and
// "s" stops after the item; the terminal is given back as it was. One object at a time.
class JobControls : public QObject {
    Q_OBJECT
public:
    explicit JobControls(QObject *parent = nullptr);
    ~JobControls() override;

    // From now on the keys too, when stdin is the terminal: once nothing else reads it (the
    // names of files given as "-").
    void readKeysFromTerminal();
    // Whether the keys are read (stdin is the terminal, in the foreground).
    bool readsKeys() const { return m_keys != nullptr && m_keysOn; }

signals:
    void pauseAsked();
    void resumeAsked();
    void pauseToggled();
    void stopAfterItemAsked();

private:
    void onSignal(int number);
    void readKeys();
    void takeTerminal();
    void giveTerminalBack();

    SignalPipe m_pipe;
    QSocketNotifier *m_keys = nullptr;
    bool m_keysOn = false;
    termios m_saved{};
};

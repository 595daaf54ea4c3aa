#pragma once
#include <functional>

class QCoreApplication;
class QObject;

// The termination signals (SIGINT, SIGTERM, SIGHUP, SIGQUIT), caught by the caller from the
// first moment of the command: the layer that catches them sits above this one.
struct StopSignals {
    // The first signal received so far, 0 when none.
    std::function<int()> received;
    // Calls stop on the event loop with the first signal, while context lives.
    std::function<void(QObject *context, std::function<void(int)> stop)> onFirst;
};

// "tarvelo record ..." and "tarvelo capture ...": the recorder and the camera capture
// without windows, through the same devices. argv holds the words as typed, so a file name
// the system's encoding cannot read is refused rather than written under another name.
// Exit status 0 when the file was written, 1 when recording failed, 2 for a command that
// cannot start (nothing is touched then), 128 + n when signal n stopped the recording; what
// was recorded until then is a finished file, kept.
int runRecordCommand(QCoreApplication &app, char **argv, const StopSignals &stop);
int runCaptureCommand(QCoreApplication &app, char **argv, const StopSignals &stop);

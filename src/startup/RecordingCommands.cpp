/*
 * Builds the "record" and "capture" command descriptions for Command::run. Each plans and runs
 * through the recording type's own plan and run, and termination signals reach the capture layer
 * as two plain functions.
 */
#include "startup/RecordingCommands.h"
#include "capture/CaptureCommands.h"
#include "startup/CommandDriver.h"

namespace {
// The capture layer sits below the one that catches termination signals: they are handed
// down as plain functions.
StopSignals stopSignals(TerminationSignals &terminations)
{
    // The first function returns what poll returns, where 0 means no signal has come.
    return {[&terminations] { return terminations.poll(); },
            [&terminations](QObject *context, std::function<void(int)> onStop) {
                // The second connects onStop to each caught signal; it runs in context's thread
                // and is dropped when context is destroyed.
                QObject::connect(&terminations, &TerminationSignals::caught, context, std::move(onStop));
            }};
}

// The description of either command; argv holds the words as typed.
template <class Recording>
Command::Description<Recording> describe(const QString &name, const QString &about, char **argv)
{
    Command::Description<Recording> command;
    command.name = name;
    command.about = about;
    command.options = Recording::options();
    command.positionals = {{QStringLiteral("file"), QStringLiteral("The file to write."), QString()}};
    // argv is captured so plan sees the words as typed alongside the parsed ones.
    command.plan = [argv](Command::Context &context, Recording &recording) { return recording.plan(context.words, argv); };
    command.run = [](Command::Context &context, Recording &recording) {
        // Each run gets a fresh pair of functions over the command's TerminationSignals.
        return recording.run(context.app, stopSignals(context.stop));
    };
    return command;
}
}

int runRecordCommand(int argc, char **argv)
{
    return Command::run(argc, argv,
                        describe<SoundRecordingCommand>(QStringLiteral("record"),
                                                        QStringLiteral("Records a sound device into a PCM wave file."), argv));
}

int runCaptureCommand(int argc, char **argv)
{
    return Command::run(argc, argv,
                        describe<CameraCaptureCommand>(QStringLiteral("capture"),
                                                       QStringLiteral("Captures a camera into an AVI file."), argv));
}

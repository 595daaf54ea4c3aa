#pragma once
#include "startup/TerminationSignals.h"
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QList>
#include <QString>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

// What every headless command ("tarvelo convert", "split", "join", "cd", "play", "record",
// "capture") shares: the words all of them take (--help, --version, --quiet, --verbose),
// the termination signals caught from its first moment, where its lines go, and its exit
// status. A command is a description: its name, its own options, a plan step that reads
// and checks the words and prepares the work, and a run step that does it and prints the
// summary.
namespace Command {

// 0: the command did all it was asked; 1: some of it failed; 2: the command could not
// start (a usage or scenario error); 128 + n: stopped by signal n.
enum Status { Done = 0, Failed = 1, Usage = 2 };

// The status of a command stopped by a signal.
inline int stoppedBy(int signalNumber) { return 128 + signalNumber; }

// What a command tells on stderr when a signal stopped it.
inline QString stoppedText(int number)
{
    return QStringLiteral("stopped by SIG%1").arg(QString::fromLatin1(sigabbrev_np(number)));
}

// Prints "tarvelo COMMAND: text" on stderr; returns Usage.
int usageError(const QString &command, const QString &text);

// What the steps of a command are given.
struct Context {
    QCoreApplication &app;
    const QCommandLineParser &words;
    TerminationSignals &stop;
    const QString name;
    // --quiet: the report's lines and the progress line are left out; the summary, a
    // stop and what went wrong are still told.
    const bool quiet;
    // --verbose: the job's log and the engine's run lines too.
    const bool verbose;

    int usageError(const QString &text) const { return Command::usageError(name, text); }
    // A line of the command's report on stdout, left out with --quiet.
    void line(const QString &text) const;
    // A line only --verbose shows, as a run begins or a step is taken.
    void verboseLine(const QString &text) const;
    // The summary of the command: printed with --quiet too.
    void summary(const QString &text) const;
    // A stop by signal number, on stderr with the errors: it is not a result.
    void stopped(int number) const;
    // When a signal came while the command prepared its work: the stop and the summary
    // are printed and the status is 128 + n; nullopt when none came.
    std::optional<int> stoppedWhilePlanning(const QString &summaryText) const;
};

// A word the command takes without a dash, as the help names it.
struct Positional {
    QString name;
    QString description;
    QString syntax;
};

// What the driver needs of a command besides its steps.
struct Info {
    QString name;
    QString about; // the help's description
    QString verboseHelp = QStringLiteral("Print the engine's run lines.");
    QList<QCommandLineOption> options;
    QList<Positional> positionals;
    // The application object; QCoreApplication when not given. A command with windows
    // gives a QApplication.
    std::function<std::unique_ptr<QCoreApplication>(int &argc, char **argv)> application;
};

// A command: plan fills the plan from the words and returns the status to end with when
// the command ends there (a usage error, or a listing asked for); run does the work,
// prints the summary and returns the status.
template <class Plan>
struct Description : Info {
    std::function<std::optional<int>(Context &, Plan &)> plan;
    std::function<int(Context &, Plan &)> run;
};

// The help of a command, its usage line naming "tarvelo COMMAND".
QString helpText(const Info &command);

// The parser's help with its usage line naming usageName ("tarvelo convert") where the
// parser names the program by the path it was started as, whatever that path holds.
QString namedHelp(const QCommandLineParser &parser, const QString &usageName);

// Sets the parser up with the common options and the command's own, and reads words (the
// program's name first, the command's word left out). False with the parser's error text.
bool parseWords(QCommandLineParser &parser, const Info &command, const QStringList &words);

// The application object, the termination signals (before any word is read), the words,
// the help, the version, usage errors, --quiet and --verbose, then the steps; the status
// the process ends with. A signal that came ends it with 128 + n whatever the steps return.
int drive(int &argc, char **argv, const Info &command, const std::function<int(Context &)> &steps);

template <class Plan>
int run(int &argc, char **argv, const Description<Plan> &command)
{
    return drive(argc, argv, command, [&command](Context &context) {
        Plan plan;
        if (const std::optional<int> ended = command.plan(context, plan))
            return *ended;
        return command.run(context, plan);
    });
}

} // namespace Command

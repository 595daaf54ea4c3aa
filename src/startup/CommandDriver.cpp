/*
 * Runs one headless command from start to exit status. drive builds the application object and
 * catches termination signals, drops the command's word and answers help and version requests. It
 * then parses the shared and the command's own options with one QCommandLineParser and hands a
 * Context to the command's steps. Context routes output by the quiet and verbose flags: summary
 * always reaches stdout, while stops and usage errors go to stderr. A received signal overrides
 * whatever status the steps returned.
 */
#include "startup/CommandDriver.h"
#include "settings/AppIdentity.h"
#include <QLoggingCategory>
#include <cstdio>

namespace Command {
namespace {
// Kept at file scope so describe adds the very object that drive later checks with isSet.
const QCommandLineOption quietOption({QStringLiteral("q"), QStringLiteral("quiet")},
                                     QStringLiteral("Print only the summary and what goes wrong (no progress, no line for each item)."));

// Built for each command because its help text varies; drive therefore checks it by the name
// "verbose".
QCommandLineOption verboseOption(const Info &command)
{
    return {QStringLiteral("verbose"), command.verboseHelp};
}

// Both helpText and parseWords call this on a fresh parser, so the help shown and the words
// accepted come from the same option set.
void describe(QCommandLineParser &parser, const Info &command)
{
    parser.setApplicationDescription(command.about);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({quietOption, verboseOption(command)});
    parser.addOptions(command.options);
    for (const Positional &word : command.positionals)
        parser.addPositionalArgument(word.name, word.description, word.syntax);
}

// Checked before parsing, so help is printed even when other words would make parsing fail. When
// there is no "--", indexOf gives -1 and mid(0, -1) keeps the whole list.
bool asksForHelp(const QStringList &words)
{
    // After "--" every word is a file, even one spelt like an option.
    const QStringList options = words.mid(0, words.indexOf(QStringLiteral("--")));
    return options.contains(QStringLiteral("--help")) || options.contains(QStringLiteral("-h"));
}
}

// Returns Usage so a caller can end with its result directly.
int usageError(const QString &command, const QString &text)
{
    std::fprintf(stderr, "tarvelo %s: %s\n", qPrintable(command), qPrintable(text));
    return Usage;
}

void Context::line(const QString &text) const
{
    if (!quiet)
        summary(text);
}

void Context::verboseLine(const QString &text) const
{
    if (verbose)
        summary(text);
}

void Context::summary(const QString &text) const
{
    // Flushed at once so report lines appear promptly through a pipe and keep their order relative
    // to stderr.
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

void Context::stopped(int number) const
{
    std::fprintf(stderr, "tarvelo %s: %s\n", qPrintable(name), qPrintable(stoppedText(number)));
}

// A pending signal ends planning with the stop text on stderr, the given summary on stdout, and
// 128 + n as the status.
std::optional<int> Context::stoppedWhilePlanning(const QString &summaryText) const
{
    if (stop.poll() == 0)
        return std::nullopt;
    stopped(stop.received());
    summary(summaryText);
    return stoppedBy(stop.received());
}

QString helpText(const Info &command)
{
    QCommandLineParser parser;
    describe(parser, command);
    return namedHelp(parser, QStringLiteral("tarvelo ") + command.name);
}

// Only a help text starting with "Usage: " plus the start path is changed: "Usage:
// /usr/bin/tarvelo [options]" becomes "Usage: tarvelo convert [options]".
QString namedHelp(const QCommandLineParser &parser, const QString &usageName)
{
    QString help = parser.helpText();
    const QString started = QStringLiteral("Usage: ") + QCoreApplication::arguments().constFirst();
    if (help.startsWith(started))
        help.replace(0, started.size(), QStringLiteral("Usage: ") + usageName);
    return help;
}

bool parseWords(QCommandLineParser &parser, const Info &command, const QStringList &words)
{
    describe(parser, command);
    return parser.parse(words);
}

int drive(int &argc, char **argv, const Info &command, const std::function<int(Context &)> &steps)
{
    const std::unique_ptr<QCoreApplication> app =
        command.application ? command.application(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    if (!command.application)
        QCoreApplication::setApplicationName(QStringLiteral("tarvelo"));
    QCoreApplication::setApplicationVersion(appIdentity().DisplayVersion);
    // Caught from the first moment: a Ctrl-C while the words are read or files probed
    // stops as cleanly as one while the work runs.
    TerminationSignals stop;

    QStringList words = app->arguments();
    // Index 0, the program path, stays because the parser treats the first word as the program
    // name: "tarvelo convert -q a.mkv" is parsed as "tarvelo -q a.mkv".
    words.removeAt(1); // the command's word
    if (asksForHelp(words)) {
        std::fputs(qPrintable(helpText(command)), stdout);
        return Done;
    }
    QCommandLineParser parser;
    // A wrong option is a usage error like any other: nothing starts.
    if (!parseWords(parser, command, words)) {
        usageError(command.name, parser.errorText());
        std::fprintf(stderr, "\n%s", qPrintable(helpText(command)));
        return Usage;
    }
    // The help-all option is registered by the parser's own help option; here it prints the same
    // command help as --help.
    if (parser.isSet(QStringLiteral("help-all"))) {
        std::fputs(qPrintable(helpText(command)), stdout);
        return Done;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("tarvelo %s\n", qPrintable(QCoreApplication::applicationVersion()));
        return Done;
    }
    const bool quiet = parser.isSet(quietOption);
    const bool verbose = parser.isSet(QStringLiteral("verbose"));
    if (quiet && verbose)
        return usageError(command.name, QStringLiteral("--quiet and --verbose exclude each other"));
    // The description of the job and the engine's run lines are for --verbose only.
    if (!verbose)
        QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false"));

    Context context{*app, parser, stop, command.name, quiet, verbose};
    const int status = steps(context);
    // A signal caught at any point turns the result into 128 + n, even when the steps reported
    // success.
    return stop.received() != 0 ? stoppedBy(stop.received()) : status;
}

} // namespace Command

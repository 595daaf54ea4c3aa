/*
 * Declares the convert command's own options and turns the parsed words into a ConvertArguments,
 * checking how they combine. The driver parses with the Info that convertCommandInfo returns.
 * readConvertArguments then queries the same file-scope option objects, so both must keep using
 * these constants. Each conflicting combination yields nullopt with a message the caller reports
 * as a usage error.
 */
#include "startup/ConvertArguments.h"
#include <QCommandLineParser>

namespace {
const QCommandLineOption scenarioOption(QStringLiteral("scenario"),
                                        QStringLiteral("Converting scenario (default: the application's default)."),
                                        QStringLiteral("name"));
const QCommandLineOption toOption(QStringLiteral("to"), QStringLiteral("Destination folder (default: the most recent folder)."),
                                  QStringLiteral("dir"));
const QCommandLineOption listOption(QStringLiteral("list"), QStringLiteral("Items list file (.flst) to convert."),
                                    QStringLiteral("file.flst"));
const QCommandLineOption overwriteOption(QStringLiteral("overwrite"), QStringLiteral("Replace destination files that exist."));
const QCommandLineOption skipOption(QStringLiteral("skip-existing"),
                                    QStringLiteral("Leave items whose destination exists (the default)."));
const QCommandLineOption resumeOption(
    QStringLiteral("resume"),
    QStringLiteral("Continue the jobs that were interrupted (a crash, a kill, a power cut) with their rows not done, oldest "
                   "first; \"--resume ID\" continues the one job of that name."));

const QCommandLineOption jobsOption(
    QStringLiteral("jobs"),
    QStringLiteral("Items converted side by side, at most one a core (default: two where the scenario's encoders leave a "
                   "core idle, else one; 1 converts one after another)."),
    QStringLiteral("n"));
}

// Gives the driver everything it needs to build help and parse: name, description, verbose help,
// options and the files positional.
Command::Info convertCommandInfo()
{
    Command::Info command;
    command.name = QStringLiteral("convert");
    command.about = QStringLiteral(
        "Converts every item of a list (its marked items, when any is marked), or the files given, with a\n"
        "converting scenario into a folder.\n"
        "Exit status: 0 when every item converted or was skipped because its file exists, 1 when some failed,\n"
        "2 when nothing could start, 128 + the signal's number when stopped by SIGINT, SIGTERM, SIGHUP or SIGQUIT.\n"
        "While it runs: the key p (on its terminal) or SIGTSTP (Ctrl-Z) pauses the job, with the process stopped too;\n"
        "p again or SIGCONT (fg) resumes it. The key s or SIGUSR1 stops the job after the item in work: the items not\n"
        "started are kept for \"tarvelo convert --resume\", and the exit status is 1.");
    command.verboseHelp = QStringLiteral("Print the job's description, its log and the engine's run lines.");
    command.options = {scenarioOption, toOption, listOption, overwriteOption, skipOption, resumeOption, jobsOption};
    command.positionals = {{QStringLiteral("files"), QStringLiteral("Media files to convert."), QStringLiteral("[file...]")}};
    return command;
}

std::optional<ConvertArguments> readConvertArguments(const QCommandLineParser &parser, QString &error)
{
    ConvertArguments a;
    a.scenario = parser.value(scenarioOption);
    a.folder = parser.value(toOption);
    a.listFile = parser.value(listOption);
    a.files = parser.positionalArguments();
    a.overwrite = parser.isSet(overwriteOption);
    a.resume = parser.isSet(resumeOption);
    // When --jobs is absent, jobs stays 0 and the scenario decides. "abc" fails the number check,
    // "0" parses but is below 1, and "3" gives 3.
    if (parser.isSet(jobsOption)) {
        bool number = false;
        a.jobs = parser.value(jobsOption).toInt(&number);
        if (!number || a.jobs < 1) {
            error = QStringLiteral("--jobs takes a whole number of 1 or more, not \"%1\"").arg(parser.value(jobsOption));
            return std::nullopt;
        }
    }
    // With --resume, at most one positional is allowed and it is read as a job name. "--resume X"
    // gives resumeId "X" and empties files, while no positional leaves resumeId empty, meaning
    // every interrupted job.
    if (a.resume) {
        if (parser.isSet(listOption) || a.files.size() > 1 || parser.isSet(scenarioOption) || parser.isSet(toOption)) {
            error = QStringLiteral("--resume takes the list, scenario and folder of the interrupted job");
            return std::nullopt;
        }
        a.resumeId = a.files.value(0);
        a.files.clear();
    } else if (parser.isSet(listOption) == !a.files.isEmpty()) {
        error = QStringLiteral("give either --list FILE.flst or media files");
        return std::nullopt;
    }
    // Catches --list given an empty value, which isSet accepts.
    if (parser.isSet(listOption) && a.listFile.isEmpty()) {
        error = QStringLiteral("--list needs a file name");
        return std::nullopt;
    }
    // --skip-existing is already the default, so it only matters here to reject the contradictory
    // pair.
    if (a.overwrite && parser.isSet(skipOption)) {
        error = QStringLiteral("--overwrite and --skip-existing exclude each other");
        return std::nullopt;
    }
    return a;
}

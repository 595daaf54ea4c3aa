/*
 * Builds the watch command for the shared command driver. plan checks the words and fills a
 * FolderWatchSetup. run loads the options and the scenario, wires the FolderWatcher's signals to
 * terminal lines and counters, and spins the event loop until a termination signal stops the
 * watcher. Each finished file prints one line, and a summary of the four counted endings closes
 * the run; a signal caught before watching begins ends it at once with an all-zero summary.
 */
#include "startup/WatchCommand.h"
#include "app/AppOptions.h"
#include "jobs/FolderWatcher.h"
#include "platform/engine/FFmpegVideoEngine.h"
#include "scenarios/ScenarioFiles.h"
#include "settings/AppPaths.h"
#include "startup/JobCommand.h"
#include <QFileInfo>
#include <cstdio>

namespace {
const QCommandLineOption scenarioOption(QStringLiteral("scenario"),
                                        QStringLiteral("Converting scenario (default: the application's default)."),
                                        QStringLiteral("name"));
const QCommandLineOption toOption(QStringLiteral("to"),
                                  QStringLiteral("Destination folder; the watched folder's subfolders are mirrored under it."),
                                  QStringLiteral("dir"));
const QCommandLineOption recursiveOption(QStringLiteral("recursive"), QStringLiteral("Watch the subfolders too."));
// The parser takes only the word right after --then as its value, so readThen recovers the folder
// of the move form.
const QCommandLineOption thenOption(
    QStringLiteral("then"),
    QStringLiteral("What becomes of a source once its output is written and checked: keep (the default), move DIR (into DIR, "
                   "its subfolder mirrored) or trash (the desktop's trash). Sources that failed always stay."),
    QStringLiteral("keep|move DIR|trash"));

Command::Info watchCommandInfo()
{
    Command::Info command;
    command.name = QStringLiteral("watch");
    command.about = QStringLiteral(
        "Converts every media file that is in a folder or comes into it, once, with a converting scenario into a folder,\n"
        "until stopped. A file is taken when it is complete: closed after writing or moved in, and unchanged for two\n"
        "seconds. Hidden files and unfinished downloads (.part, .crdownload, .!qB) are left alone; a file that is not\n"
        "media is told once. What was done is kept in the file .tarvelo-watched in the destination, so a file is\n"
        "converted again only when it changes, also after a restart.\n"
        "Runs until SIGINT (Ctrl-C), SIGTERM, SIGHUP or SIGQUIT: the conversion in work is aborted, its temporary file\n"
        "removed, and the file is taken again next time. Exit status: 128 + the signal's number; 2 when nothing could\n"
        "start.");
    command.verboseHelp = QStringLiteral("Print each job's log and the engine's run lines.");
    command.options = {scenarioOption, toOption, recursiveOption, thenOption};
    command.positionals = {{QStringLiteral("folder"), QStringLiteral("The folder to watch."), QStringLiteral("folder")}};
    return command;
}

// "--then move DIR" takes two words; the parser keeps DIR among the positional words.
std::optional<WatchThen> readThen(const QCommandLineParser &words, QStringList &positionals, QString &moveTo, QString &error)
{
    // Without --then the source is kept; keep and trash need no further word.
    if (!words.isSet(thenOption))
        return WatchThen::Keep;
    const QString then = words.value(thenOption);
    if (then == QLatin1String("keep"))
        return WatchThen::Keep;
    if (then == QLatin1String("trash"))
        return WatchThen::Trash;
    // Any value other than keep, trash or move is a usage error, for example --then delete.
    if (then != QLatin1String("move")) {
        error = QStringLiteral("--then takes keep, move DIR or trash, not \"%1\"").arg(then);
        return std::nullopt;
    }
    // DIR is read from the raw command line: after "--then move" it is the word two places on,
    // after "--then=move" it is the next word. For "--then move done", moveTo becomes done; a
    // trailing "--then move" with nothing after it leaves moveTo empty.
    const QStringList raw = QCoreApplication::arguments();
    for (int i = 0; i + 1 < raw.size(); ++i) {
        const bool joined = raw[i] == QLatin1String("--then=move");
        if ((raw[i] == QLatin1String("--then") && raw[i + 1] == QLatin1String("move") && i + 2 < raw.size()) || joined) {
            moveTo = raw[joined ? i + 1 : i + 2];
            break;
        }
    }
    // DIR must also be among the positionals and is taken out there, so with "in --then move done"
    // the list [in, done] becomes [in] and plan's one-folder check passes.
    if (moveTo.isEmpty() || !positionals.removeOne(moveTo)) {
        error = QStringLiteral("--then move needs a folder: --then move DIR");
        return std::nullopt;
    }
    return WatchThen::Move;
}

}

int runWatchCommand(int argc, char **argv)
{
    struct Plan {
        FolderWatchSetup setup;
    };
    Command::Description<Plan> watch;
    static_cast<Command::Info &>(watch) = watchCommandInfo();
    // plan returns a status to end with at once, or nullopt to go on to run.
    watch.plan = [](Command::Context &context, Plan &plan) -> std::optional<int> {
        QStringList positionals = context.words.positionalArguments();
        QString moveTo, error;
        const std::optional<WatchThen> then = readThen(context.words, positionals, moveTo, error);
        if (!then)
            return context.usageError(error);
        // Counted only after readThen has removed DIR, so the move folder is not mistaken for a
        // second watched folder.
        if (positionals.size() != 1)
            return context.usageError(QStringLiteral("give one folder to watch"));
        if (!context.words.isSet(toOption) || context.words.value(toOption).isEmpty())
            return context.usageError(QStringLiteral("--to DIR names the destination folder"));
        WatchSettings &watch = plan.setup.Watch;
        watch.folder = WithSlash(QFileInfo(positionals[0]).absoluteFilePath());
        if (!QFileInfo(watch.folder).isDir())
            return context.usageError(QStringLiteral("the folder %1 does not exist").arg(positionals[0]));
        watch.destination = WithSlash(QFileInfo(context.words.value(toOption)).absoluteFilePath());
        watch.recursive = context.words.isSet(recursiveOption);
        watch.then = *then;
        if (*then == WatchThen::Move)
            watch.moveTo = WithSlash(QFileInfo(moveTo).absoluteFilePath());
        // Checks that span several settings belong to WatchSettings::problem; any text it returns
        // ends the command as a usage error.
        if (const QString problem = watch.problem(); !problem.isEmpty())
            return context.usageError(problem);
        plan.setup.ScenarioName = context.words.isSet(scenarioOption) ? context.words.value(scenarioOption) : DefaultScenarioName();
        return std::nullopt;
    };
    watch.run = [](Command::Context &context, Plan &plan) {
        AppOptions options;
        loadOptions(options);
        plan.setup.Tags = ItemTags{options.TagTitle, options.TagAuth, options.TagComment};
        FFmpegVideoEngine engine;
        // When readScenario gives nothing, the command ends with the usage status before any
        // watching starts.
        const std::optional<Scenario> settings = JobCommand::readScenario(context.name, plan.setup.ScenarioName, engine);
        if (!settings)
            return int(Command::Usage);
        plan.setup.Settings = *settings;
        DiskWatchFiles files;
        FolderWatcher watcher(engine, files);
        // One counter per ending, indexed by the ending's integer value; the summary reads the
        // converted, skipped, failed and refused counts.
        int counts[4] = {};
        const QString &folder = plan.setup.Watch.folder;
        QObject::connect(&watcher, &FolderWatcher::fileEnded,
                         [&](const QString &source, const QString &destination, WatchEnding ending, const QString &text) {
                             // source.mid(folder.size()) shows the path under the watched folder:
                             // with folder /in/ and source /in/a/b.mkv the line names a/b.mkv.
                             ++counts[int(ending)];
                             context.line(WatchEndingLine(source.mid(folder.size()), destination, ending, text));
                         });
        QObject::connect(&watcher, &FolderWatcher::problem, [&](const QString &text) {
            std::fprintf(stderr, "tarvelo watch: %s\n", qPrintable(text));
        });
        QObject::connect(&watcher, &FolderWatcher::fileStarted, [&](const QString &source) {
            context.verboseLine(QStringLiteral("converting ") + source.mid(folder.size()));
        });
        // Job log lines are connected only with --verbose, so otherwise they are never formatted.
        if (context.verbose)
            QObject::connect(&watcher, &FolderWatcher::logLine,
                             [&](const QString &text) { context.verboseLine(BatchJob::LogLineText(text)); });
        // Queued, so quit reaches the application through the event loop after the watcher's own
        // stop handling has returned, not inside it.
        QObject::connect(&watcher, &FolderWatcher::stopped, &context.app, &QCoreApplication::quit, Qt::QueuedConnection);
        // A signal received while planning ends the command here with an all-zero summary, before
        // the watcher is started.
        if (const std::optional<int> stopped = context.stoppedWhilePlanning(QStringLiteral("0 converted, 0 skipped, 0 failed, 0 refused")))
            return *stopped;
        // Connected only after that check: a later signal records its number and asks the watcher
        // to stop, and the watcher's stopped signal then quits the loop.
        QObject::connect(&context.stop, &TerminationSignals::caught, &watcher, [&](int number) {
            context.stopped(number);
            watcher.stop();
        });
        QString error;
        if (!watcher.start(plan.setup, &error))
            return context.usageError(error);
        context.line(QStringLiteral("watching %1%2 into %3 with \"%4\"; Ctrl-C stops")
                         .arg(folder, plan.setup.Watch.recursive ? QStringLiteral(" and its subfolders") : QString(),
                              plan.setup.Watch.destination, plan.setup.ScenarioName));
        context.app.exec();
        context.summary(QStringLiteral("%1 converted, %2 skipped, %3 failed, %4 refused")
                            .arg(counts[int(WatchEnding::Converted)])
                            .arg(counts[int(WatchEnding::Skipped)])
                            .arg(counts[int(WatchEnding::Failed)])
                            .arg(counts[int(WatchEnding::Refused)]));
        // Command::stoppedBy turns the first signal received into the exit status.
        return Command::stoppedBy(context.stop.received());
    };
    return Command::run(argc, argv, watch);
}

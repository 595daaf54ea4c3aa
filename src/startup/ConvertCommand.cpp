#include "startup/ConvertCommand.h"
#include "startup/ConvertArguments.h"
#include "app/AppOptions.h"
#include "items/AddFiles.h"
#include "jobs/BatchJob.h"
#include "jobs/JobJournal.h"
#include "jobs/JobRows.h"
#include "items/ItemFacts.h"
#include "platform/engine/FFmpegVideoEngine.h"
#include "scenarios/ScenarioFiles.h"
#include "settings/AppPaths.h"
#include "startup/CdCommand.h"
#include "startup/JobCommand.h"
#include "startup/JobControls.h"
#include "startup/SplitJoinCommands.h"
#include <cstdio>

namespace {
// How an item ended, as its line ends.
QString endingText(BatchJob::ItemEnding ending, const QString &reason)
{
    switch (ending) {
    case BatchJob::ItemEnding::Converted:
        return reason.isEmpty() ? QStringLiteral("done") : QStringLiteral("done, warning: ") + reason;
    case BatchJob::ItemEnding::Skipped: return QStringLiteral("skipped: the file exists (--overwrite replaces it)");
    case BatchJob::ItemEnding::Aborted: return QStringLiteral("aborted");
    case BatchJob::ItemEnding::Failed: break;
    }
    return QStringLiteral("failed: ") + reason;
}
}

namespace {
// One job of the command: the files or list given, or an interrupted job taken over.
int convertJob(Command::Context &context, const ConvertArguments &given, std::unique_ptr<JobJournal> journal,
               const std::optional<JobJournalState> &resumed)
{
    const QString &command = context.name;
    // Caught from here on, so a pause or stop asked for while the files are probed is not
    // the signal's default (SIGUSR1's ends the process); it is acted on once the job runs.
    JobControls controls;
    // The command line reads the options for itself: the default tags of new rows.
    AppOptions options;
    loadOptions(options);
    const ItemTags tags{options.TagTitle, options.TagAuth, options.TagComment};
    const QString scenarioName = resumed                     ? resumed->ScenarioName
                                 : !given.scenario.isEmpty() ? given.scenario
                                                             : DefaultScenarioName();
    FFmpegVideoEngine engine;
    const std::optional<Scenario> settings = JobCommand::readScenario(command, scenarioName, engine);
    if (!settings)
        return Command::Usage;
    ItemRowList rows;
    int unusable = 0;
    if (resumed) {
        // The journal holds the rows' texts; their facts are probed again, once.
        for (const ItemRow &row : ProbedRows(resumed->Rows, engine))
            rows.append(row);
    } else if (!JobCommand::readRows(command, given.listFile, given.files, engine, tags, rows, unusable, context.stop)) {
        return Command::Usage;
    } else {
        // The rows the user unmarked in the list are left out, as in the window.
        rows = ItemRowList(RowsTakingPart(rows.rows()));
    }
    if (const std::optional<int> stopped = context.stoppedWhilePlanning(
            QStringLiteral("0 of %1 converted, 0 skipped, %2 failed").arg(rows.count() + unusable).arg(unusable)))
        return *stopped;
    if (rows.count() == 0)
        return context.usageError(QStringLiteral("nothing to convert"));
    // Made only now: a command refused for its inputs leaves no folder behind.
    const QString folder = JobCommand::destinationFolder(context, resumed ? resumed->DestinationFolder : given.folder);
    if (folder.isEmpty())
        return Command::Usage;
    if (!journal) {
        QString error;
        journal = JobJournal::begin(AppPaths::home(), &error);
        if (!journal)
            std::fprintf(stderr, "tarvelo convert: %s; the job cannot be resumed if it is interrupted\n", qPrintable(error));
    }

    BatchJobSetup setup;
    setup.DestinationFolder = folder;
    setup.ScenarioName = scenarioName;
    setup.Settings = *settings;
    setup.Overwrite = given.overwrite ? OverwriteRule::Overwrite
                      : resumed       ? resumed->Overwrite
                                      : OverwriteRule::Skip;
    setup.SideBySide = given.jobs;

    BatchJob job(engine, rows);
    job.setJournal(journal.get());
    JobCommand::ConsoleReport report(context, [&] {
        return job.isRunning() ? QStringLiteral("item %1/%2").arg(qMin(job.currentRow(), rows.count())).arg(rows.count())
                               : QString();
    });
    report.follow(job, context.verbose);
    int warnings = 0;
    QObject::connect(&job, &BatchJob::itemEnded,
                     [&](int row, const QString &destination, BatchJob::ItemEnding ending, const QString &reason) {
                         warnings += ending == BatchJob::ItemEnding::Converted && !reason.isEmpty();
                         report.line(QStringLiteral("[%1/%2] %3 -> %4 ... %5")
                                         .arg(row)
                                         .arg(rows.count())
                                         .arg(rows.row(row - 1).ItemName, destination, endingText(ending, reason)));
                     });
    QObject::connect(&controls, &JobControls::pauseAsked, &job, &BatchJob::pause);
    QObject::connect(&controls, &JobControls::resumeAsked, &job, &BatchJob::resume);
    QObject::connect(&controls, &JobControls::pauseToggled, &job, [&job] { job.isPaused() ? job.resume() : job.pause(); });
    QObject::connect(&controls, &JobControls::stopAfterItemAsked, &job, [&] {
        if (job.isRunning() && !job.stopsAfterItem())
            report.line(QStringLiteral("stopping after the item in work"));
        job.stopAfterItem();
    });
    QObject::connect(&job, &BatchJob::pausedChanged, [&](bool paused) {
        report.line(!paused                ? QStringLiteral("resumed")
                    : controls.readsKeys() ? QStringLiteral("paused; p resumes")
                                           : QStringLiteral("paused; SIGCONT resumes"));
    });
    controls.readKeysFromTerminal();
    job.start(setup, resumed ? resumed->Done : QVector<bool>(), resumed ? resumed->Destinations : QStringList());
    const int signalNumber = JobCommand::runToEnd(context.app, job, report, context.stop);
    report.finish();
    const bool stoppedEarly = signalNumber == 0 && job.stopsAfterItem() && job.rowsLeft() > 0;

    // A resumed job counts only the rows it had still to do.
    const int total = rows.count() - (resumed ? resumed->doneCount() : 0) + unusable;
    const int failed = job.failedCount() + unusable;
    context.summary(QStringLiteral("%1 of %2 converted, %3 skipped, %4 failed%5")
                        .arg(job.convertedCount())
                        .arg(total)
                        .arg(job.skippedCount())
                        .arg(failed)
                        .arg(warnings ? QStringLiteral(", %1 with warnings").arg(warnings) : QString()));
    if (signalNumber != 0)
        return Command::stoppedBy(signalNumber);
    if (stoppedEarly) {
        const QString left = job.rowsLeft() == 1 ? QStringLiteral("1 item left") : QStringLiteral("%1 items left").arg(job.rowsLeft());
        context.summary(journal ? QStringLiteral("%1: \"tarvelo convert --resume %2\" goes on").arg(left, journal->id()) : left);
        return Command::Failed;
    }
    // Skipped items are done already: a job run again over its own outputs succeeds.
    return failed == 0 && job.convertedCount() + job.skippedCount() == total ? Command::Done : Command::Failed;
}

// A join is made again from its items, into the name it had claimed: its bridged files
// were its own, gone with it.
int resumeJoin(Command::Context &context, const ConvertArguments &given, std::unique_ptr<JobJournal> journal,
               const JobJournalState &state)
{
    const QString &command = context.name;
    FFmpegVideoEngine engine;
    const std::optional<Scenario> bridge = JobCommand::readScenario(command, state.BridgeScenario, engine);
    const std::optional<Scenario> destination =
        bridge ? JobCommand::readScenario(command, state.ScenarioName, engine) : std::nullopt;
    if (!destination)
        return Command::Usage;
    JoinSetup setup;
    setup.DestinationFolder = state.DestinationFolder;
    setup.Bridge = *bridge;
    setup.Destination = *destination;
    setup.BridgeName = state.BridgeScenario;
    setup.ScenarioName = state.ScenarioName;
    setup.ClaimedJoinedFile = state.JoinedFile;
    setup.Overwrite = given.overwrite ? OverwriteRule::Overwrite : state.Overwrite;
    ItemRowList rows(ProbedRows(state.Rows, engine));
    return runJoinJob(context, setup, rows, std::move(journal));
}

// Every interrupted job of the home, oldest first, or the one named; each goes on with
// the rows it had not done, under the names it had claimed.
int resumeJobs(Command::Context &context, const ConvertArguments &given)
{
    QStringList paths = JobJournal::interrupted(AppPaths::home());
    if (!given.resumeId.isEmpty()) {
        const QString wanted = given.resumeId;
        paths.removeIf([&](const QString &path) { return JobJournal(path).id() != wanted; });
        if (paths.isEmpty())
            return context.usageError(QStringLiteral("no interrupted job named \"%1\"").arg(wanted));
    }
    if (paths.isEmpty())
        return context.usageError(QStringLiteral("no interrupted job to resume"));
    int status = Command::Done;
    for (const QString &path : paths) {
        std::unique_ptr<JobJournal> journal = JobJournal::takeOver(path);
        if (!journal)
            continue; // another process took it over meanwhile
        QString error;
        const std::optional<JobJournalState> state = journal->read(&error);
        if (!state) {
            std::fprintf(stderr, "tarvelo convert: %s; it is removed\n", qPrintable(error));
            journal->remove();
            status = qMax(status, int(Command::Failed));
            continue;
        }
        RemoveIncompleteOutput(*state);
        context.line(QStringLiteral("resuming job ") + journal->id());
        const int ended = state->JobKind == JobJournalState::Kind::Join ? resumeJoin(context, given, std::move(journal), *state)
                          : state->JobKind == JobJournalState::Kind::Cd ? resumeCdJob(context, std::move(journal), *state)
                                                                        : convertJob(context, given, std::move(journal), state);
        if (ended > Command::Usage)
            return ended; // stopped by a signal: the other jobs wait for the next resume
        status = qMax(status, ended);
    }
    return status;
}
}

int runConvertCommand(int argc, char **argv)
{
    struct Plan {
        ConvertArguments given;
    };
    Command::Description<Plan> convert;
    static_cast<Command::Info &>(convert) = convertCommandInfo();
    convert.plan = [](Command::Context &context, Plan &plan) -> std::optional<int> {
        QString usage;
        std::optional<ConvertArguments> given = readConvertArguments(context.words, usage);
        if (!given)
            return context.usageError(usage);
        plan.given = std::move(*given);
        return std::nullopt;
    };
    convert.run = [](Command::Context &context, Plan &plan) {
        return plan.given.resume ? resumeJobs(context, plan.given) : convertJob(context, plan.given, nullptr, std::nullopt);
    };
    return Command::run(argc, argv, convert);
}

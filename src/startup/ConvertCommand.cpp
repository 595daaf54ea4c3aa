#include "startup/ConvertCommand.h"
#include "startup/ConvertArguments.h"
#include "settings/AppIdentity.h"
#include "app/AppOptions.h"
#include "items/AddFiles.h"
#include "jobs/BatchJob.h"
#include "jobs/JobJournal.h"
#include "jobs/JobRows.h"
#include "platform/engine/FFmpegVideoEngine.h"
#include "scenarios/ScenarioFiles.h"
#include "settings/AppPaths.h"
#include "startup/CdCommand.h"
#include "startup/JobCommand.h"
#include "startup/SplitJoinCommands.h"
#include <QCoreApplication>
#include <QLoggingCategory>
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
int convertJob(QCoreApplication &app, const ConvertArguments &given, TerminationSignals &stop,
               std::unique_ptr<JobJournal> journal, const std::optional<JobJournalState> &resumed)
{
    const QString command = QStringLiteral("convert");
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
        return JobCommand::Usage;
    const QString folder = JobCommand::destinationFolder(command, resumed ? resumed->DestinationFolder : given.folder);
    if (folder.isEmpty())
        return JobCommand::Usage;

    ItemRowList rows;
    int unusable = 0;
    if (resumed) {
        for (const ItemRow &row : resumed->Rows)
            rows.append(row);
    } else if (!JobCommand::readRows(command, given.listFile, given.files, engine, tags, rows, unusable, stop)) {
        return JobCommand::Usage;
    }
    if (stop.poll() != 0) {
        std::printf("%s\n0 of %d converted, 0 skipped, %d failed\n", qPrintable(JobCommand::stoppedText(stop.received())),
                    rows.count() + unusable, unusable);
        return JobCommand::stoppedBy(stop.received());
    }
    if (rows.count() == 0)
        return JobCommand::usageError(command, QStringLiteral("nothing to convert"));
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
    JobCommand::ConsoleReport report([&] {
        return job.isRunning() ? QStringLiteral("item %1/%2").arg(qMin(job.currentRow(), rows.count())).arg(rows.count())
                               : QString();
    });
    report.follow(job, given.verbose);
    int warnings = 0;
    QObject::connect(&job, &BatchJob::itemEnded,
                     [&](int row, const QString &destination, BatchJob::ItemEnding ending, const QString &reason) {
                         warnings += ending == BatchJob::ItemEnding::Converted && !reason.isEmpty();
                         report.line(QStringLiteral("[%1/%2] %3 -> %4 ... %5")
                                         .arg(row)
                                         .arg(rows.count())
                                         .arg(rows.row(row - 1).ItemName, destination, endingText(ending, reason)));
                     });
    job.start(setup, resumed ? resumed->Done : QVector<bool>(), resumed ? resumed->Destinations : QStringList());
    const int signalNumber = JobCommand::runToEnd(app, job, report, stop);
    report.finish();

    // A resumed job counts only the rows it had still to do.
    const int total = rows.count() - (resumed ? resumed->doneCount() : 0) + unusable;
    const int failed = job.failedCount() + unusable;
    std::printf("%d of %d converted, %d skipped, %d failed%s\n", job.convertedCount(), total, job.skippedCount(), failed,
                warnings ? qPrintable(QStringLiteral(", %1 with warnings").arg(warnings)) : "");
    if (signalNumber != 0)
        return JobCommand::stoppedBy(signalNumber);
    // Skipped items are done already: a job run again over its own outputs succeeds.
    return failed == 0 && job.convertedCount() + job.skippedCount() == total ? JobCommand::Done : JobCommand::Failed;
}

// A join is made again from its items, into the name it had claimed: its bridged files
// were its own, gone with it.
int resumeJoin(QCoreApplication &app, const ConvertArguments &given, TerminationSignals &stop,
               std::unique_ptr<JobJournal> journal, const JobJournalState &state)
{
    const QString command = QStringLiteral("convert");
    FFmpegVideoEngine engine;
    const std::optional<Scenario> bridge = JobCommand::readScenario(command, state.BridgeScenario, engine);
    const std::optional<Scenario> destination =
        bridge ? JobCommand::readScenario(command, state.ScenarioName, engine) : std::nullopt;
    if (!destination)
        return JobCommand::Usage;
    JoinSetup setup;
    setup.DestinationFolder = state.DestinationFolder;
    setup.Bridge = *bridge;
    setup.Destination = *destination;
    setup.BridgeName = state.BridgeScenario;
    setup.ScenarioName = state.ScenarioName;
    setup.ClaimedJoinedFile = state.JoinedFile;
    setup.Overwrite = given.overwrite ? OverwriteRule::Overwrite : state.Overwrite;
    ItemRowList rows(state.Rows);
    return runJoinJob(app, stop, setup, rows, given.verbose, std::move(journal));
}

// Every interrupted job of the home, oldest first, or the one named; each goes on with
// the rows it had not done, under the names it had claimed.
int resumeJobs(QCoreApplication &app, const ConvertArguments &given, TerminationSignals &stop)
{
    const QString command = QStringLiteral("convert");
    QStringList paths = JobJournal::interrupted(AppPaths::home());
    if (!given.resumeId.isEmpty()) {
        const QString wanted = given.resumeId;
        paths.removeIf([&](const QString &path) { return JobJournal(path).id() != wanted; });
        if (paths.isEmpty())
            return JobCommand::usageError(command, QStringLiteral("no interrupted job named \"%1\"").arg(wanted));
    }
    if (paths.isEmpty())
        return JobCommand::usageError(command, QStringLiteral("no interrupted job to resume"));
    int status = JobCommand::Done;
    for (const QString &path : paths) {
        std::unique_ptr<JobJournal> journal = JobJournal::takeOver(path);
        if (!journal)
            continue; // another process took it over meanwhile
        QString error;
        const std::optional<JobJournalState> state = journal->read(&error);
        if (!state) {
            std::fprintf(stderr, "tarvelo convert: %s; it is removed\n", qPrintable(error));
            journal->remove();
            status = qMax(status, int(JobCommand::Failed));
            continue;
        }
        RemoveIncompleteOutput(*state);
        std::printf("resuming job %s\n", qPrintable(journal->id()));
        const int ended = state->JobKind == JobJournalState::Kind::Join ? resumeJoin(app, given, stop, std::move(journal), *state)
                          : state->JobKind == JobJournalState::Kind::Cd ? resumeCdJob(app, stop, std::move(journal), *state, given.verbose)
                                                                        : convertJob(app, given, stop, std::move(journal), state);
        if (ended > JobCommand::Usage)
            return ended; // stopped by a signal: the other jobs wait for the next resume
        status = qMax(status, ended);
    }
    return status;
}
}

int runConvertCommand(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarvelo"));
    QCoreApplication::setApplicationVersion(appIdentity().DisplayVersion);
    // Caught from the first moment: a Ctrl-C while files are probed stops as cleanly as one
    // during the conversion.
    TerminationSignals stop;

    const QString command = QStringLiteral("convert");
    QString usage;
    const std::optional<ConvertArguments> given = parseConvertArguments(app.arguments().mid(2), usage);
    // A wrong option is a usage error like any other: nothing starts, status 2.
    if (!given)
        return JobCommand::usageError(command, usage);
    if (given->help) {
        std::fputs(qPrintable(convertHelpText()), stdout);
        return JobCommand::Done;
    }
    if (given->version) {
        std::printf("tarvelo %s\n", qPrintable(QCoreApplication::applicationVersion()));
        return JobCommand::Done;
    }
    // The description of the job and the engine's run lines are for --verbose only.
    if (!given->verbose)
        QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false"));
    if (given->resume)
        return resumeJobs(app, *given, stop);
    return convertJob(app, *given, stop, nullptr, std::nullopt);
}

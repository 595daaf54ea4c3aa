/*
 * Defines the "split" and "join" command lines as Command::Descriptions. Each plan checks the
 * words, reads the scenarios and source rows, and makes the destination folder last; it returns an
 * exit status to end early, or nullopt to go on. The run then starts the job, follows it with a
 * ConsoleReport, waits in runToEnd and prints a one-line summary. Split keeps its engine in the
 * plan, so the run uses the engine that probed the source; join probes with one engine and runs
 * with another.
 */
#include "startup/SplitJoinCommands.h"
#include "app/AppOptions.h"
#include "items/AddFiles.h"
#include "jobs/JoinJob.h"
#include "jobs/SplitJob.h"
#include "platform/engine/FFmpegVideoEngine.h"
#include "scenarios/ScenarioFiles.h"
#include "settings/AppPaths.h"
#include "startup/JobCommand.h"
#include <QFileInfo>
#include <cstdio>

namespace {
// The options both commands take.
const QCommandLineOption scenarioOption(QStringLiteral("scenario"), QStringLiteral("Converting scenario."), QStringLiteral("name"));
const QCommandLineOption toOption(QStringLiteral("to"), QStringLiteral("Destination folder."), QStringLiteral("dir"));
const QCommandLineOption overwriteOption(QStringLiteral("overwrite"),
                                         QStringLiteral("Replace destination files that exist (they are left alone otherwise)."));

// The three shared options come first, then the command's own, and the exit-status line is
// appended to each description.
Command::Info describe(const QString &name, const QString &description, const QList<QCommandLineOption> &options)
{
    Command::Info command;
    command.name = name;
    command.about = description + QStringLiteral(
        "\nExit status: 0 when the job did all it was asked, 1 when it failed, 2 when nothing could start.");
    command.verboseHelp = QStringLiteral("Print the job's log.");
    command.options = QList<QCommandLineOption>{scenarioOption, toOption, overwriteOption} + options;
    return command;
}

// Title, author and comment tags from the saved options, given to each new row as the desktop
// gives them.
ItemTags defaultTags()
{
    AppOptions options;
    loadOptions(options);
    return {options.TagTitle, options.TagAuth, options.TagComment};
}

// A whole number of 1 or more, as the parts and seconds boxes take it.
bool isCount(const QString &text)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    // Accepts text that parses as an integer from 1 to 1000000: "3" passes, while "0", "-2",
    // "2.5", "abc" and "2000000" fail.
    return ok && value >= 1 && value <= 1000000;
}

const QCommandLineOption partsOption(QStringLiteral("parts"), QStringLiteral("Cut into N pieces of equal length."),
                                     QStringLiteral("N"));
const QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("Cut into pieces of S seconds."),
                                       QStringLiteral("S"));

// The engine that probed the source while planning is the one the split job runs on.
struct SplitCommandPlan {
    FFmpegVideoEngine engine;
    SplitSetup setup;
    ItemRow source;
};

// nullopt lets the run go ahead; any other value is the exit status.
std::optional<int> planSplit(Command::Context &context, SplitCommandPlan &plan)
{
    const QCommandLineParser &words = context.words;
    const QStringList files = words.positionalArguments();
    if (files.size() != 1)
        return context.usageError(QStringLiteral("give one media file to split"));
    // Equal flags mean both or neither were given, and both cases are refused.
    if (words.isSet(partsOption) == words.isSet(secondsOption))
        return context.usageError(QStringLiteral("give either --parts N or --seconds S"));
    const bool byParts = words.isSet(partsOption);
    const QString boxText = words.value(byParts ? partsOption : secondsOption);
    if (!isCount(boxText))
        return context.usageError(QStringLiteral("%1 takes a whole number of 1 or more, not \"%2\"")
                                      .arg(byParts ? QStringLiteral("--parts") : QStringLiteral("--seconds"), boxText));
    if (!words.isSet(scenarioOption) || !words.isSet(toOption))
        return context.usageError(QStringLiteral("--scenario NAME and --to DIR are needed"));

    // The scenario is read first, so no file is probed for a command whose scenario cannot be
    // read.
    const std::optional<Scenario> settings = JobCommand::readScenario(context.name, words.value(scenarioOption), plan.engine);
    if (!settings)
        return Command::Usage;
    ItemRowList rows;
    int unusable = 0;
    // With no list file readRows returns true, so its result is not needed; files that fail to
    // open are told on stderr and simply add no row.
    JobCommand::readRows(context.name, QString(), files, plan.engine, defaultTags(), rows, unusable, context.stop);
    if (const std::optional<int> stopped = context.stoppedWhilePlanning(QStringLiteral("0 pieces made")))
        return stopped;
    // Zero rows means the file did not open or stdin gave no names.
    if (rows.count() == 0)
        return context.usageError(QStringLiteral("nothing to split"));
    // A single word "-" can still give several names from stdin.
    if (rows.count() > 1)
        return context.usageError(QStringLiteral("give one media file to split"));
    // The folder is made only after everything else has passed, so a refused command creates no
    // folder.
    const QString folder = JobCommand::destinationFolder(context, words.value(toOption));
    if (folder.isEmpty())
        return Command::Usage;

    plan.setup.DestinationFolder = folder;
    plan.setup.ScenarioName = words.value(scenarioOption);
    plan.setup.Settings = *settings;
    plan.setup.Mode = byParts ? SplitMode::Parts : SplitMode::Seconds;
    plan.setup.BoxText = boxText;
    // Without --overwrite, existing pieces are skipped.
    plan.setup.Overwrite = words.isSet(overwriteOption) ? OverwriteRule::Overwrite : OverwriteRule::Skip;
    // The one row, checked above.
    plan.source = rows.row(0);
    return std::nullopt;
}

int runSplit(Command::Context &context, SplitCommandPlan &plan)
{
    SplitJob job(plan.engine, nullptr);
    // Journaled like a convert job of its pieces: "tarvelo convert --resume" finishes it.
    const std::unique_ptr<JobJournal> journal = JobJournal::begin(AppPaths::home());
    job.setJournal(journal.get());
    JobCommand::ConsoleReport report(context, [&] {
        const int count = job.plan().PieceCount;
        // Shown only while running with a known count; qMin keeps the number from passing the
        // count, e.g. piece 6 of 5 shows as 5/5.
        return job.isRunning() && count > 0 ? QStringLiteral("piece %1/%2").arg(qMin(job.pieceNumber(), count)).arg(count)
                                            : QString();
    });
    report.follow(job, context.verbose);
    job.start(plan.setup, plan.source, 1);
    // Blocks in the event loop until the job ends or a signal aborts it.
    const int signalNumber = JobCommand::runToEnd(context.app, job, report, context.stop);
    report.finish();

    // A refused plan counts 0 pieces, so the summary does not promise pieces that were never
    // planned.
    const int count = job.plan().Refused ? 0 : job.plan().PieceCount;
    // Printed after a stop too, e.g. "2 of 5 pieces made in /out/".
    context.summary(QStringLiteral("%1 of %2 pieces made in %3").arg(job.madeCount()).arg(count).arg(plan.setup.DestinationFolder));
    if (signalNumber != 0)
        return Command::stoppedBy(signalNumber);
    // A signal's status comes first; an abort without a signal counts as failure.
    return job.jobFailed() || job.abortRequested() ? Command::Failed : Command::Done;
}

const QCommandLineOption bridgeOption(
    QStringLiteral("bridge"),
    QStringLiteral("Bridging scenario, an MPEG format (default: the first whose name holds \"Joining Bridge\")."),
    QStringLiteral("name"));
// Without --name, JoinJob's default template is used.
const QCommandLineOption nameOption(QStringLiteral("name"),
                                    QStringLiteral("Name of the joined file; [date], [time] and [dest_extension] are filled in."),
                                    QStringLiteral("template"), JoinJob::DefaultJoinedName());
const QCommandLineOption listOption(QStringLiteral("list"), QStringLiteral("Items list file (.flst) to join."),
                                    QStringLiteral("file.flst"));

// No engine here: planJoin probes with a local one and runJoinJob makes its own.
struct JoinCommandPlan {
    JoinSetup setup;
    ItemRowList rows;
};

std::optional<int> planJoin(Command::Context &context, JoinCommandPlan &plan)
{
    const QCommandLineParser &words = context.words;
    const QStringList files = words.positionalArguments();
    // A list and files together, or neither, are refused.
    if (words.isSet(listOption) == !files.isEmpty())
        return context.usageError(QStringLiteral("give either --list FILE.flst or media files"));
    if (!words.isSet(scenarioOption) || !words.isSet(toOption))
        return context.usageError(QStringLiteral("--scenario NAME and --to DIR are needed"));

    FFmpegVideoEngine engine;
    QString bridgeName = words.value(bridgeOption);
    if (bridgeName.isEmpty()) {
        // The bridge the joiner window selects first.
        const QStringList names = ListScenarios().filter(QStringLiteral("Joining Bridge"));
        if (names.isEmpty())
            return context.usageError(QStringLiteral("no \"Joining Bridge\" scenario: give --bridge NAME"));
        bridgeName = names.first();
    }
    // Bridge first, then the destination scenario, each printing its own usage error when it
    // cannot be read.
    const std::optional<Scenario> bridge = JobCommand::readScenario(context.name, bridgeName, engine);
    if (!bridge)
        return Command::Usage;
    const std::optional<Scenario> destination = JobCommand::readScenario(context.name, words.value(scenarioOption), engine);
    if (!destination)
        return Command::Usage;
    int unusable = 0;
    // False only when the list cannot be read.
    if (!JobCommand::readRows(context.name, words.value(listOption), files, engine, defaultTags(), plan.rows, unusable,
                              context.stop))
        return Command::Usage;
    if (const std::optional<int> stopped = context.stoppedWhilePlanning(QStringLiteral("nothing joined")))
        return stopped;
    // Joining what is left when a file cannot be opened would make a file the user did not ask for.
    if (unusable > 0)
        return context.usageError(QStringLiteral("every file must open to be joined"));
    // Fewer than two items leave nothing to join, e.g. a list with one entry.
    if (plan.rows.count() < 2)
        return context.usageError(QStringLiteral("nothing to join: give two or more items"));
    const QString folder = JobCommand::destinationFolder(context, words.value(toOption));
    if (folder.isEmpty())
        return Command::Usage;

    plan.setup.DestinationFolder = folder;
    plan.setup.Bridge = *bridge;
    plan.setup.Destination = *destination;
    plan.setup.JoinedNameTemplate = words.value(nameOption);
    // The list's name without folder or last extension, e.g. "/d/trip.v2.flst" gives "trip.v2";
    // empty when no list was given.
    plan.setup.ListName = QFileInfo(words.value(listOption)).completeBaseName();
    plan.setup.Overwrite = words.isSet(overwriteOption) ? OverwriteRule::Overwrite : OverwriteRule::Skip;

    plan.setup.BridgeName = bridgeName;
    plan.setup.ScenarioName = words.value(scenarioOption);
    // The names are kept alongside the scenarios read from them.
    return std::nullopt;
}
}

int runSplitCommand(int argc, char **argv)
{
    Command::Description<SplitCommandPlan> split;
    // Fills the Info part of the description; positionals, plan and run are set after.
    static_cast<Command::Info &>(split) = describe(
        QStringLiteral("split"),
        QStringLiteral("Cuts a media file into pieces named 1, 2, 3... with a converting scenario into a folder."),
        {partsOption, secondsOption});
    split.positionals = {{QStringLiteral("file"), QStringLiteral("Media file to cut."), QStringLiteral("file")}};
    split.plan = planSplit;
    split.run = runSplit;
    return Command::run(argc, argv, split);
}

int runJoinCommand(int argc, char **argv)
{
    Command::Description<JoinCommandPlan> join;
    static_cast<Command::Info &>(join) = describe(
        QStringLiteral("join"),
        QStringLiteral("Bridges each item with the bridging scenario, joins the bridged files and converts the joined file\n"
                       "with the converting scenario into a folder."),
        {bridgeOption, nameOption, listOption});
    join.positionals = {{QStringLiteral("files"), QStringLiteral("Media files to join, in order."), QStringLiteral("[file...]")}};
    join.plan = planJoin;
    // No journal is passed, so runJoinJob begins a new one.
    join.run = [](Command::Context &context, JoinCommandPlan &plan) { return runJoinJob(context, plan.setup, plan.rows, nullptr); };
    return Command::run(argc, argv, join);
}

// Callers that already hold a journal pass it in, and it is used instead of beginning one.
int runJoinJob(Command::Context &context, const JoinSetup &setup, ItemRowList &rows, std::unique_ptr<JobJournal> journal)
{
    FFmpegVideoEngine engine;
    if (!journal)
        journal = JobJournal::begin(AppPaths::home());
    JoinJob job(engine, rows, nullptr);
    job.setJournal(journal.get());
    QString total;
    QObject::connect(&job, &JoinJob::totalCaption, [&](const QString &text) {
        // Keeps the caption's text after the first "(" minus its last character, e.g. "Total
        // (3/7)" gives "3/7", shown as "bridging 3/7".
        total = text.section(QLatin1Char('('), 1).chopped(1);
    });
    JobCommand::ConsoleReport report(context, [&] {
        switch (job.phase()) {
        case JoinJob::Phase::Bridging: return QStringLiteral("bridging %1").arg(total);
        case JoinJob::Phase::Joining: return QStringLiteral("joining");
        case JoinJob::Phase::Converting: return QStringLiteral("converting");
        // Idle gives no location text, so no progress line is drawn.
        case JoinJob::Phase::Idle: break;
        }
        return QString();
    });
    report.follow(job, context.verbose);
    // A refused start returns as a usage error before the event loop.
    if (!job.start(setup))
        return Command::Usage;
    const int signalNumber = JobCommand::runToEnd(context.app, job, report, context.stop);
    report.finish();
    // Temporary files go whether the job ended, failed or was stopped.
    job.DeleteTempFiles();

    // Warnings go to stderr before the summary, even with --quiet.
    for (const QString &warning : job.warnings())
        std::fprintf(stderr, "tarvelo join: warning: %s\n", qPrintable(warning));
    // There are three summaries: a joined file; no failure and no abort but still no file, which
    // the message puts down to an existing joined file; otherwise, nothing joined.
    if (!job.joinedFile().isEmpty())
        context.summary(QStringLiteral("%1 items joined into %2").arg(rows.count()).arg(job.joinedFile()));
    else if (!job.jobFailed() && !job.abortRequested())
        context.summary(QStringLiteral("nothing joined: the joined file exists (--overwrite replaces it)"));
    else
        context.summary(QStringLiteral("nothing joined"));
    // As in split, a signal's status comes before failure.
    if (signalNumber != 0)
        return Command::stoppedBy(signalNumber);
    return job.jobFailed() || job.abortRequested() ? Command::Failed : Command::Done;
}

#include "startup/SplitJoinCommands.h"
#include "app/AppOptions.h"
#include "items/AddFiles.h"
#include "jobs/JoinJob.h"
#include "jobs/SplitJob.h"
#include "platform/engine/FFmpegVideoEngine.h"
#include "scenarios/ScenarioFiles.h"
#include "settings/AppIdentity.h"
#include "settings/AppPaths.h"
#include "startup/JobCommand.h"
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <cstdio>

namespace {
// The options both commands take.
struct CommonOptions {
    QCommandLineOption scenario{QStringLiteral("scenario"), QStringLiteral("Converting scenario."), QStringLiteral("name")};
    QCommandLineOption to{QStringLiteral("to"), QStringLiteral("Destination folder."), QStringLiteral("dir")};
    QCommandLineOption overwrite{QStringLiteral("overwrite"),
                                 QStringLiteral("Replace destination files that exist (they are left alone otherwise).")};
    QCommandLineOption verbose{QStringLiteral("verbose"), QStringLiteral("Print the job's log.")};
};

void setUp(QCommandLineParser &parser, const CommonOptions &common, const QString &description)
{
    QCoreApplication::setApplicationName(QStringLiteral("tarvelo"));
    QCoreApplication::setApplicationVersion(appIdentity().DisplayVersion);
    parser.setApplicationDescription(description + QStringLiteral(
        "\nExit status: 0 when the job did all it was asked, 1 when it failed, 2 when nothing could start."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({common.scenario, common.to, common.overwrite, common.verbose});
}

// The engine's run lines are for --verbose only.
void quietenUnlessVerbose(const QCommandLineParser &parser, const CommonOptions &common)
{
    if (!parser.isSet(common.verbose))
        QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false"));
}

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
    return ok && value >= 1 && value <= 1000000;
}
}

int runSplitCommand(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Caught from the first moment, probing included.
    TerminationSignals stop;
    QCommandLineParser parser;
    const CommonOptions common;
    setUp(parser, common, QStringLiteral("Cuts a media file into pieces named 1, 2, 3... with a converting scenario into a folder."));
    const QCommandLineOption partsOption(QStringLiteral("parts"), QStringLiteral("Cut into N pieces of equal length."),
                                         QStringLiteral("N"));
    const QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("Cut into pieces of S seconds."),
                                           QStringLiteral("S"));
    parser.addOptions({partsOption, secondsOption});
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("Media file to cut."), QStringLiteral("file"));

    const QString command = QStringLiteral("split");
    if (const std::optional<int> status = JobCommand::parse(parser, command, app))
        return *status;
    quietenUnlessVerbose(parser, common);
    const QStringList files = parser.positionalArguments();
    if (files.size() != 1)
        return JobCommand::usageError(command, QStringLiteral("give one media file to split"));
    if (parser.isSet(partsOption) == parser.isSet(secondsOption))
        return JobCommand::usageError(command, QStringLiteral("give either --parts N or --seconds S"));
    const bool byParts = parser.isSet(partsOption);
    const QString boxText = parser.value(byParts ? partsOption : secondsOption);
    if (!isCount(boxText))
        return JobCommand::usageError(command, QStringLiteral("%1 takes a whole number of 1 or more, not \"%2\"")
                                                   .arg(byParts ? QStringLiteral("--parts") : QStringLiteral("--seconds"), boxText));
    if (!parser.isSet(common.scenario) || !parser.isSet(common.to))
        return JobCommand::usageError(command, QStringLiteral("--scenario NAME and --to DIR are needed"));

    FFmpegVideoEngine engine;
    const std::optional<Scenario> settings = JobCommand::readScenario(command, parser.value(common.scenario), engine);
    if (!settings)
        return JobCommand::Usage;
    ItemRowList rows;
    int unusable = 0;
    JobCommand::readRows(command, QString(), files, engine, defaultTags(), rows, unusable, stop);
    if (stop.poll() != 0) {
        std::printf("%s\n0 pieces made\n", qPrintable(JobCommand::stoppedText(stop.received())));
        return JobCommand::stoppedBy(stop.received());
    }
    if (rows.count() == 0)
        return JobCommand::usageError(command, QStringLiteral("nothing to split"));
    const QString folder = JobCommand::destinationFolder(command, parser.value(common.to));
    if (folder.isEmpty())
        return JobCommand::Usage;

    SplitSetup setup;
    setup.DestinationFolder = folder;
    setup.ScenarioName = parser.value(common.scenario);
    setup.Settings = *settings;
    setup.Mode = byParts ? SplitMode::Parts : SplitMode::Seconds;
    setup.BoxText = boxText;
    setup.Overwrite = parser.isSet(common.overwrite) ? OverwriteRule::Overwrite : OverwriteRule::Skip;

    SplitJob job(engine, nullptr);
    // Journaled like a convert job of its pieces: "tarvelo convert --resume" finishes it.
    const std::unique_ptr<JobJournal> journal = JobJournal::begin(AppPaths::home());
    job.setJournal(journal.get());
    JobCommand::ConsoleReport report([&] {
        const int count = job.plan().PieceCount;
        return job.isRunning() && count > 0 ? QStringLiteral("piece %1/%2").arg(qMin(job.pieceNumber(), count)).arg(count)
                                            : QString();
    });
    report.follow(job, parser.isSet(common.verbose));
    job.start(setup, rows.row(0), 1);
    const int signalNumber = JobCommand::runToEnd(app, job, report, stop);
    report.finish();

    const int count = job.plan().Refused ? 0 : job.plan().PieceCount;
    std::printf("%d of %d pieces made in %s\n", job.madeCount(), count, qPrintable(folder));
    if (signalNumber != 0)
        return JobCommand::stoppedBy(signalNumber);
    return job.jobFailed() || job.abortRequested() ? JobCommand::Failed : JobCommand::Done;
}

int runJoinCommand(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Caught from the first moment, probing included.
    TerminationSignals stop;
    QCommandLineParser parser;
    const CommonOptions common;
    setUp(parser, common, QStringLiteral(
        "Bridges each item with the bridging scenario, joins the bridged files and converts the joined file\n"
        "with the converting scenario into a folder."));
    const QCommandLineOption bridgeOption(
        QStringLiteral("bridge"),
        QStringLiteral("Bridging scenario, an MPEG format (default: the first whose name holds \"Joining Bridge\")."),
        QStringLiteral("name"));
    const QCommandLineOption nameOption(
        QStringLiteral("name"), QStringLiteral("Name of the joined file; [date], [time] and [dest_extension] are filled in."),
        QStringLiteral("template"), JoinJob::DefaultJoinedName());
    const QCommandLineOption listOption(QStringLiteral("list"), QStringLiteral("Items list file (.flst) to join."),
                                        QStringLiteral("file.flst"));
    parser.addOptions({bridgeOption, nameOption, listOption});
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Media files to join, in order."),
                                 QStringLiteral("[file...]"));

    const QString command = QStringLiteral("join");
    if (const std::optional<int> status = JobCommand::parse(parser, command, app))
        return *status;
    quietenUnlessVerbose(parser, common);
    const QStringList files = parser.positionalArguments();
    if (parser.isSet(listOption) == !files.isEmpty())
        return JobCommand::usageError(command, QStringLiteral("give either --list FILE.flst or media files"));
    if (!parser.isSet(common.scenario) || !parser.isSet(common.to))
        return JobCommand::usageError(command, QStringLiteral("--scenario NAME and --to DIR are needed"));

    FFmpegVideoEngine engine;
    QString bridgeName = parser.value(bridgeOption);
    if (bridgeName.isEmpty()) {
        // The bridge the joiner window selects first.
        const QStringList names = ListScenarios().filter(QStringLiteral("Joining Bridge"));
        if (names.isEmpty())
            return JobCommand::usageError(command, QStringLiteral("no \"Joining Bridge\" scenario: give --bridge NAME"));
        bridgeName = names.first();
    }
    const std::optional<Scenario> bridge = JobCommand::readScenario(command, bridgeName, engine);
    if (!bridge)
        return JobCommand::Usage;
    const std::optional<Scenario> destination = JobCommand::readScenario(command, parser.value(common.scenario), engine);
    if (!destination)
        return JobCommand::Usage;
    ItemRowList rows;
    int unusable = 0;
    if (!JobCommand::readRows(command, parser.value(listOption), files, engine, defaultTags(), rows, unusable, stop))
        return JobCommand::Usage;
    if (stop.poll() != 0) {
        std::printf("%s\nnothing joined\n", qPrintable(JobCommand::stoppedText(stop.received())));
        return JobCommand::stoppedBy(stop.received());
    }
    // Joining what is left when a file cannot be opened would make a file the user did not ask for.
    if (unusable > 0)
        return JobCommand::usageError(command, QStringLiteral("every file must open to be joined"));
    if (rows.count() < 2)
        return JobCommand::usageError(command, QStringLiteral("nothing to join: give two or more items"));
    const QString folder = JobCommand::destinationFolder(command, parser.value(common.to));
    if (folder.isEmpty())
        return JobCommand::Usage;

    JoinSetup setup;
    setup.DestinationFolder = folder;
    setup.Bridge = *bridge;
    setup.Destination = *destination;
    setup.JoinedNameTemplate = parser.value(nameOption);
    setup.ListName = QFileInfo(parser.value(listOption)).completeBaseName();
    setup.Overwrite = parser.isSet(common.overwrite) ? OverwriteRule::Overwrite : OverwriteRule::Skip;

    setup.BridgeName = bridgeName;
    setup.ScenarioName = parser.value(common.scenario);
    return runJoinJob(app, stop, setup, rows, parser.isSet(common.verbose), nullptr);
}

int runJoinJob(QCoreApplication &app, TerminationSignals &stop, const JoinSetup &setup, ItemRowList &rows, bool verbose,
               std::unique_ptr<JobJournal> journal)
{
    FFmpegVideoEngine engine;
    if (!journal)
        journal = JobJournal::begin(AppPaths::home());
    JoinJob job(engine, rows, nullptr);
    job.setJournal(journal.get());
    QString total;
    QObject::connect(&job, &JoinJob::totalCaption, [&](const QString &text) {
        total = text.section(QLatin1Char('('), 1).chopped(1);
    });
    JobCommand::ConsoleReport report([&] {
        switch (job.phase()) {
        case JoinJob::Phase::Bridging: return QStringLiteral("bridging %1").arg(total);
        case JoinJob::Phase::Joining: return QStringLiteral("joining");
        case JoinJob::Phase::Converting: return QStringLiteral("converting");
        case JoinJob::Phase::Idle: break;
        }
        return QString();
    });
    report.follow(job, verbose);
    if (!job.start(setup))
        return JobCommand::Usage;
    const int signalNumber = JobCommand::runToEnd(app, job, report, stop);
    report.finish();
    job.DeleteTempFiles();

    for (const QString &warning : job.warnings())
        std::fprintf(stderr, "tarvelo join: warning: %s\n", qPrintable(warning));
    if (!job.joinedFile().isEmpty())
        std::printf("%d items joined into %s\n", rows.count(), qPrintable(job.joinedFile()));
    else if (!job.jobFailed() && !job.abortRequested())
        std::printf("nothing joined: the joined file exists (--overwrite replaces it)\n");
    else
        std::printf("nothing joined\n");
    if (signalNumber != 0)
        return JobCommand::stoppedBy(signalNumber);
    return job.jobFailed() || job.abortRequested() ? JobCommand::Failed : JobCommand::Done;
}

#include "startup/ConvertCommand.h"
#include "settings/AppIdentity.h"
#include "app/AppOptions.h"
#include "items/AddFiles.h"
#include "jobs/BatchJob.h"
#include "jobs/JobRows.h"
#include "platform/engine/cVideo.h"
#include "scenarios/mdlScens.h"
#include "startup/JobCommand.h"
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <cstdio>

namespace {
// How an item ended, as its line ends.
QString endingText(BatchJob::ItemEnding ending, const QString &reason)
{
    switch (ending) {
    case BatchJob::ItemEnding::Converted: return QStringLiteral("done");
    case BatchJob::ItemEnding::Skipped: return QStringLiteral("skipped: the file exists (--overwrite replaces it)");
    case BatchJob::ItemEnding::Aborted: return QStringLiteral("aborted");
    case BatchJob::ItemEnding::Failed: break;
    }
    return QStringLiteral("failed: ") + reason;
}
}

int runConvertCommand(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarvelo"));
    QCoreApplication::setApplicationVersion(appIdentity().DisplayVersion);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Converts every item of a list, or the files given, with a converting scenario into a folder.\n"
        "Exit status: 0 when every item converted, 1 when some did not, 2 when nothing could start."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption scenarioOption(QStringLiteral("scenario"),
                                            QStringLiteral("Converting scenario (default: the application's default)."),
                                            QStringLiteral("name"));
    const QCommandLineOption toOption(QStringLiteral("to"),
                                      QStringLiteral("Destination folder (default: the most recent folder)."),
                                      QStringLiteral("dir"));
    const QCommandLineOption listOption(QStringLiteral("list"), QStringLiteral("Items list file (.flst) to convert."),
                                        QStringLiteral("file.flst"));
    const QCommandLineOption overwriteOption(QStringLiteral("overwrite"),
                                             QStringLiteral("Replace destination files that exist."));
    const QCommandLineOption skipOption(QStringLiteral("skip-existing"),
                                        QStringLiteral("Leave items whose destination exists (the default)."));
    const QCommandLineOption verboseOption(
        QStringLiteral("verbose"), QStringLiteral("Print the job's description, its log and the engine's run lines."));
    parser.addOptions({scenarioOption, toOption, listOption, overwriteOption, skipOption, verboseOption});
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Media files to convert."),
                                 QStringLiteral("[file...]"));

    const QString command = QStringLiteral("convert");
    if (const std::optional<int> status = JobCommand::parse(parser, command, app))
        return *status;
    const bool verbose = parser.isSet(verboseOption);
    // The description of the job and the engine's run lines are for --verbose only.
    if (!verbose)
        QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false"));

    const QStringList files = parser.positionalArguments();
    if (parser.isSet(listOption) == !files.isEmpty())
        return JobCommand::usageError(command, QStringLiteral("give either --list FILE.flst or media files"));
    if (parser.isSet(overwriteOption) && parser.isSet(skipOption))
        return JobCommand::usageError(command, QStringLiteral("--overwrite and --skip-existing exclude each other"));

    // The command line reads the options for itself: the default tags of new rows.
    AppOptions options;
    GetOptions(options);
    const ItemTags tags{options.TagTitle, options.TagAuth, options.TagComment};
    const QString scenarioName = parser.isSet(scenarioOption) ? parser.value(scenarioOption) : DefaultScenarioName();
    cVideo engine;
    const std::optional<Scenario> settings = JobCommand::readScenario(command, scenarioName, engine);
    if (!settings)
        return JobCommand::Usage;
    const QString folder = JobCommand::destinationFolder(command, parser.value(toOption));
    if (folder.isEmpty())
        return JobCommand::Usage;

    ItemRowList rows;
    int unusable = 0;
    if (!JobCommand::readRows(command, parser.value(listOption), files, engine, tags, rows, unusable))
        return JobCommand::Usage;
    if (rows.count() == 0)
        return JobCommand::usageError(command, QStringLiteral("nothing to convert"));

    BatchJobSetup setup;
    setup.DestinationFolder = folder;
    setup.ScenarioName = scenarioName;
    setup.Settings = *settings;
    setup.Overwrite = parser.isSet(overwriteOption) ? OverwriteRule::Overwrite : OverwriteRule::Skip;

    BatchJob job(engine, rows);
    JobCommand::ConsoleReport report([&] {
        return job.isRunning() ? QStringLiteral("item %1/%2").arg(qMin(job.currentRow(), rows.count())).arg(rows.count())
                               : QString();
    });
    report.follow(job, verbose);
    QObject::connect(&job, &BatchJob::itemEnded,
                     [&](int row, const QString &destination, BatchJob::ItemEnding ending, const QString &reason) {
                         report.line(QStringLiteral("[%1/%2] %3 -> %4 ... %5")
                                         .arg(row)
                                         .arg(rows.count())
                                         .arg(rows.row(row - 1).ItemName, destination, endingText(ending, reason)));
                     });
    job.start(setup);
    JobCommand::runToEnd(app, job);
    report.finish();

    const int total = rows.count() + unusable;
    std::printf("%d of %d converted, %d skipped, %d failed\n", job.convertedCount(), total, job.skippedCount(),
                job.failedCount() + unusable);
    return job.convertedCount() == total ? JobCommand::Done : JobCommand::Failed;
}

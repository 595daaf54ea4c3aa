#include "startup/ConvertCommand.h"
#include "startup/ConvertArguments.h"
#include "settings/AppIdentity.h"
#include "app/AppOptions.h"
#include "items/AddFiles.h"
#include "jobs/BatchJob.h"
#include "jobs/JobJournal.h"
#include "jobs/JobRows.h"
#include "platform/engine/cVideo.h"
#include "scenarios/mdlScens.h"
#include "startup/JobCommand.h"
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

int runConvertCommand(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarvelo"));
    QCoreApplication::setApplicationVersion(appIdentity().DisplayVersion);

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

    // The command line reads the options for itself: the default tags of new rows.
    AppOptions options;
    GetOptions(options);
    const ItemTags tags{options.TagTitle, options.TagAuth, options.TagComment};
    const JobJournal journal;
    std::optional<JobJournalState> resumed;
    if (given->resume) {
        QString error;
        resumed = journal.read(&error);
        if (!resumed)
            return JobCommand::usageError(command, error.isEmpty() ? QStringLiteral("no interrupted job to resume") : error);
        RemoveIncompleteOutput(*resumed);
    }
    const QString scenarioName = resumed                      ? resumed->ScenarioName
                                 : !given->scenario.isEmpty() ? given->scenario
                                                              : DefaultScenarioName();
    cVideo engine;
    const std::optional<Scenario> settings = JobCommand::readScenario(command, scenarioName, engine);
    if (!settings)
        return JobCommand::Usage;
    const QString folder = JobCommand::destinationFolder(command, resumed ? resumed->DestinationFolder : given->folder);
    if (folder.isEmpty())
        return JobCommand::Usage;

    ItemRowList rows;
    int unusable = 0;
    if (resumed) {
        for (const ItemRow &row : resumed->Rows)
            rows.append(row);
    } else if (!JobCommand::readRows(command, given->listFile, given->files, engine, tags, rows, unusable)) {
        return JobCommand::Usage;
    }
    if (rows.count() == 0)
        return JobCommand::usageError(command, QStringLiteral("nothing to convert"));

    BatchJobSetup setup;
    setup.DestinationFolder = folder;
    setup.ScenarioName = scenarioName;
    setup.Settings = *settings;
    setup.Overwrite = given->overwrite ? OverwriteRule::Overwrite
                      : resumed        ? resumed->Overwrite
                                       : OverwriteRule::Skip;
    setup.SideBySide = given->jobs;

    BatchJob job(engine, rows);
    job.setJournal(&journal);
    JobCommand::ConsoleReport report([&] {
        return job.isRunning() ? QStringLiteral("item %1/%2").arg(qMin(job.currentRow(), rows.count())).arg(rows.count())
                               : QString();
    });
    report.follow(job, given->verbose);
    int warnings = 0;
    QObject::connect(&job, &BatchJob::itemEnded,
                     [&](int row, const QString &destination, BatchJob::ItemEnding ending, const QString &reason) {
                         warnings += ending == BatchJob::ItemEnding::Converted && !reason.isEmpty();
                         report.line(QStringLiteral("[%1/%2] %3 -> %4 ... %5")
                                         .arg(row)
                                         .arg(rows.count())
                                         .arg(rows.row(row - 1).ItemName, destination, endingText(ending, reason)));
                     });
    job.start(setup, resumed ? resumed->Done : QVector<bool>());
    const int signalNumber = JobCommand::runToEnd(app, job, report);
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

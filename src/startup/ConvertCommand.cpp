#include "startup/ConvertCommand.h"
#include "startup/ConvertArguments.h"
#include "startup/TerminationSignals.h"
#include "settings/AppIdentity.h"
#include "app/AppOptions.h"
#include "settings/AppPaths.h"
#include "items/AddFiles.h"
#include "items/ItemsListFile.h"
#include "jobs/BatchJob.h"
#include "jobs/JobRows.h"
#include "platform/engine/cVideo.h"
#include "scenarios/mdlScens.h"
#include "support/FileHelpers.h"
#include <cstring>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <cstdio>
#include <unistd.h>

namespace {
int usageError(const QString &text)
{
    std::fprintf(stderr, "tarvelo convert: %s\n", qPrintable(text));
    return 2;
}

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

// Prints the lines it is given (one per item, and the job's log with --verbose), and on a
// terminal keeps one progress line redrawn under them.
class ConsoleReport {
public:
    explicit ConsoleReport(BatchJob &job) : m_job(job), m_terminal(isatty(fileno(stdout)) == 1) {}

    void line(const QString &text)
    {
        clearProgress();
        std::printf("%s\n", qPrintable(text));
        std::fflush(stdout);
        drawProgress();
    }
    void setPercent(const QString &text) { m_percent = text; drawProgress(); }
    void setFps(const QString &text) { m_fps = text.mid(text.indexOf(QLatin1Char(':')) + 1); drawProgress(); }
    void setTimeLeft(const QString &text) { m_timeLeft = text.mid(text.indexOf(QLatin1Char(':')) + 2); drawProgress(); }
    void finish() { clearProgress(); m_active = false; }

private:
    void clearProgress()
    {
        if (m_terminal && m_shown) {
            std::printf("\r\033[K");
            m_shown = false;
        }
    }
    void drawProgress()
    {
        if (!m_terminal || !m_active || !m_job.isRunning())
            return;
        const int n = m_job.rowCount();
        std::printf("\r\033[K%5s  item %d/%d  fps %s  time left %s", qPrintable(m_percent),
                    qMin(m_job.currentRow(), n), n, qPrintable(m_fps), qPrintable(m_timeLeft));
        std::fflush(stdout);
        m_shown = true;
    }

    BatchJob &m_job;
    const bool m_terminal;
    bool m_shown = false;
    bool m_active = true;
    QString m_percent = QStringLiteral("0 %");
    QString m_fps = QStringLiteral("0");
    QString m_timeLeft = QStringLiteral("0:00:00");
};
}

int runConvertCommand(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarvelo"));
    QCoreApplication::setApplicationVersion(appIdentity().DisplayVersion);

    QString usage;
    const std::optional<ConvertArguments> given = parseConvertArguments(app.arguments().mid(2), usage);
    // A wrong option is a usage error like any other: nothing starts, status 2.
    if (!given)
        return usageError(usage);
    if (given->help) {
        std::fputs(qPrintable(convertHelpText()), stdout);
        return 0;
    }
    if (given->version) {
        std::printf("tarvelo %s\n", qPrintable(QCoreApplication::applicationVersion()));
        return 0;
    }
    const bool verbose = given->verbose;
    // The description of the job and the engine's run lines are for --verbose only.
    if (!verbose)
        QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false"));
    const QStringList &files = given->files;

    // The command line reads the options for itself: the default tags of new rows.
    AppOptions options;
    GetOptions(options);
    const ItemTags tags{options.TagTitle, options.TagAuth, options.TagComment};
    const QString scenarioName = !given->scenario.isEmpty() ? given->scenario : DefaultScenarioName();
    if (!ScenarioExists(scenarioName))
        return usageError(QStringLiteral("no converting scenario named \"%1\" in %2").arg(scenarioName, ScenarioFolder()));

    QString folder = given->folder;
    if (folder.isEmpty())
        folder = LoadPathHistory().value(0);
    if (folder.isEmpty())
        folder = AppPaths::home();
    folder = WithSlash(QFileInfo(folder).absoluteFilePath());
    if (!QFileInfo(folder).isDir()) {
        if (MakeFolderPath(folder) != 0)
            return usageError(QStringLiteral("The path: ") + folder + QStringLiteral(" cannot be created."));
        std::printf("created %s\n", qPrintable(folder));
    }

    cVideo engine;
    ItemRowList rows;
    int unusable = 0;
    if (!given->listFile.isEmpty()) {
        const QString &listFile = given->listFile;
        if (!QFileInfo(listFile).isFile())
            return usageError(QStringLiteral("cannot read the list %1").arg(listFile));
        for (const ItemRow &row : ParseItemsListText(ReadTextFile(listFile)).rows)
            rows.append(row);
    } else {
        // The same rows the desktop makes when files are added to a list.
        for (const QString &file : files) {
            const QString path = QFileInfo(file).absoluteFilePath();
            if (!QFileInfo(path).isFile() || engine.OpenSource(path) != 0) {
                std::fprintf(stderr, "tarvelo convert: cannot open %s\n", qPrintable(file));
                ++unusable;
                continue;
            }
            rows.append(NewItemRow(path, QFileInfo(path).size(), engine.info, tags));
        }
    }
    if (rows.count() == 0)
        return usageError(QStringLiteral("nothing to convert"));

    BatchJobSetup setup;
    setup.DestinationFolder = folder;
    setup.ScenarioName = scenarioName;
    QString scenarioMessage;
    const std::optional<Scenario> settings = ReadScenario(scenarioName, &engine, &scenarioMessage);
    if (!settings)
        return usageError(QStringLiteral("the converting scenario \"%1\" cannot be read: %2")
                              .arg(scenarioName, scenarioMessage.simplified()));
    setup.Settings = *settings;
    setup.Overwrite = given->overwrite ? OverwriteRule::Overwrite : OverwriteRule::Skip;

    BatchJob job(engine, rows);
    ConsoleReport report(job);
    if (verbose)
        QObject::connect(&job, &BatchJob::logLine, [&](const QString &text) { report.line(BatchJob::LogLineText(text)); });
    QObject::connect(&job, &BatchJob::jobBar, [&](int, int, const QString &text) { report.setPercent(text); });
    QObject::connect(&job, &BatchJob::fps, [&](const QString &text) { report.setFps(text); });
    QObject::connect(&job, &BatchJob::timeLeft, [&](const QString &text) { report.setTimeLeft(text); });
    QObject::connect(&job, &BatchJob::itemEnded,
                     [&](int row, const QString &destination, BatchJob::ItemEnding ending, const QString &reason) {
                         report.line(QStringLiteral("[%1/%2] %3 -> %4 ... %5")
                                         .arg(row)
                                         .arg(rows.count())
                                         .arg(rows.row(row - 1).ItemName, destination, endingText(ending, reason)));
                     });
    QObject::connect(&job, &BatchJob::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    int warnings = 0;
    QObject::connect(&job, &BatchJob::itemEnded, [&](int, const QString &, BatchJob::ItemEnding ending, const QString &reason) {
        warnings += ending == BatchJob::ItemEnding::Converted && !reason.isEmpty();
    });
    // A stop asked by a signal ends the run cleanly: its temporary file goes, the summary
    // is printed, and the status tells which signal it was.
    TerminationSignals stop;
    QObject::connect(&stop, &TerminationSignals::caught, &job, [&](int number) {
        report.line(QStringLiteral("stopped by SIG%1").arg(QString::fromLatin1(sigabbrev_np(number))));
        job.abort();
    });

    job.start(setup);
    if (job.isRunning())
        app.exec();
    report.finish();

    const int total = rows.count() + unusable;
    const int failed = job.failedCount() + unusable;
    std::printf("%d of %d converted, %d skipped, %d failed%s\n", job.convertedCount(), total, job.skippedCount(), failed,
                warnings ? qPrintable(QStringLiteral(", %1 with warnings").arg(warnings)) : "");
    if (stop.received())
        return 128 + stop.received();
    // Skipped items are done already: a job run again over its own outputs succeeds.
    return failed == 0 && job.convertedCount() + job.skippedCount() == total ? 0 : 1;
}

#include "startup/ConvertCommand.h"
#include "settings/AppIdentity.h"
#include "app/AppOptions.h"
#include "settings/AppPaths.h"
#include "items/AddFiles.h"
#include "items/ItemsListFile.h"
#include "jobs/BatchJob.h"
#include "jobs/JobJournal.h"
#include "jobs/JobRows.h"
#include "platform/engine/cVideo.h"
#include "scenarios/mdlScens.h"
#include "support/FileHelpers.h"
#include <QCommandLineParser>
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
    case BatchJob::ItemEnding::Converted: return QStringLiteral("done");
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
    const QCommandLineOption resumeOption(
        QStringLiteral("resume"),
        QStringLiteral("Continue the job that was interrupted (a crash, a kill, a power cut) with its rows not done."));
    parser.addOptions({scenarioOption, toOption, listOption, overwriteOption, skipOption, verboseOption, resumeOption});
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Media files to convert."),
                                 QStringLiteral("[file...]"));

    QStringList arguments = app.arguments();
    arguments.removeAt(1); // "convert"
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        // The parser names the program by its path alone; the usage line must show the command.
        QString help = parser.helpText();
        help.replace(help.indexOf(arguments.first()), arguments.first().size(), QStringLiteral("tarvelo convert"));
        std::fputs(qPrintable(help), stdout);
        return 0;
    }
    // A wrong option is a usage error like any other: nothing starts, status 2.
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    const bool verbose = parser.isSet(verboseOption);
    // The description of the job and the engine's run lines are for --verbose only.
    if (!verbose)
        QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false"));

    const QStringList files = parser.positionalArguments();
    const JobJournal journal;
    std::optional<JobJournalState> resumed;
    if (parser.isSet(resumeOption)) {
        if (parser.isSet(listOption) || !files.isEmpty() || parser.isSet(scenarioOption) || parser.isSet(toOption))
            return usageError(QStringLiteral("--resume takes the list, scenario and folder of the interrupted job"));
        QString error;
        resumed = journal.read(&error);
        if (!resumed)
            return usageError(error.isEmpty() ? QStringLiteral("no interrupted job to resume") : error);
        RemoveIncompleteOutput(*resumed);
    } else if (parser.isSet(listOption) == !files.isEmpty())
        return usageError(QStringLiteral("give either --list FILE.flst or media files"));
    if (parser.isSet(overwriteOption) && parser.isSet(skipOption))
        return usageError(QStringLiteral("--overwrite and --skip-existing exclude each other"));

    // The command line reads the options for itself: the default tags of new rows.
    AppOptions options;
    GetOptions(options);
    const ItemTags tags{options.TagTitle, options.TagAuth, options.TagComment};
    const QString scenarioName = resumed                         ? resumed->ScenarioName
                                 : parser.isSet(scenarioOption) ? parser.value(scenarioOption)
                                                                : DefaultScenarioName();
    if (!ScenarioExists(scenarioName))
        return usageError(QStringLiteral("no converting scenario named \"%1\" in %2").arg(scenarioName, ScenarioFolder()));

    QString folder = resumed ? resumed->DestinationFolder : parser.value(toOption);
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
    if (resumed) {
        for (const ItemRow &row : resumed->Rows)
            rows.append(row);
    } else if (parser.isSet(listOption)) {
        const QString listFile = parser.value(listOption);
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
    setup.Overwrite = parser.isSet(overwriteOption) ? OverwriteRule::Overwrite
                      : resumed                     ? resumed->Overwrite
                                                    : OverwriteRule::Skip;

    BatchJob job(engine, rows);
    job.setJournal(&journal);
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

    job.start(setup, resumed ? resumed->Done : QVector<bool>());
    if (job.isRunning())
        app.exec();
    report.finish();

    const int total = rows.count() - (resumed ? resumed->doneCount() : 0) + unusable;
    std::printf("%d of %d converted, %d skipped, %d failed\n", job.convertedCount(), total, job.skippedCount(),
                job.failedCount() + unusable);
    return job.convertedCount() == total ? 0 : 1;
}

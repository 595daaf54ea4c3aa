#include "startup/CdCommand.h"
#include "app/AppOptions.h"
#include "items/AddFiles.h"
#include "items/ItemsListFile.h"
#include "jobs/CdBurnJob.h"
#include "jobs/JobRows.h"
#include "platform/burner/DiscImageDrive.h"
#include "platform/burner/AudioCdBurner.h"
#include "platform/engine/FFmpegVideoEngine.h"
#include "settings/AppIdentity.h"
#include "settings/AppPaths.h"
#include "support/FileHelpers.h"
#include "support/Prompt.h"
#include "startup/JobCommand.h"
#include "startup/TerminationSignals.h"
#include <QCommandLineParser>
#include <QLoggingCategory>
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

namespace {
int usageError(const QString &text)
{
    std::fprintf(stderr, "tarvelo cd: %s\n", qPrintable(text));
    return 2;
}

// The terminal has nobody to answer: messages are printed, questions take their default.
class ConsolePrompt final : public PromptService {
public:
    PromptAnswer ask(const QString &text, PromptIcon, PromptButtons buttons, const QString &) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(text.trimmed()));
        return buttons == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::No;
    }
};
}

int runCdCommand(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Caught from the first moment, probing included.
    TerminationSignals stop;
    QCoreApplication::setApplicationName(QStringLiteral("tarvelo"));
    QCoreApplication::setApplicationVersion(appIdentity().DisplayVersion);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Converts every item of a list, or the files given, into CD tracks and writes them as an audio CD\n"
        "or as a CUE/BIN disc image."));
    parser.addHelpOption();
    const QCommandLineOption driveOption(QStringLiteral("drive"), QStringLiteral("Drive whose name contains NAME (default: the first)."),
                                         QStringLiteral("NAME"));
    const QCommandLineOption imageOption(QStringLiteral("image"), QStringLiteral("Write a disc image into DIR instead of a disc."),
                                         QStringLiteral("DIR"));
    const QCommandLineOption speedOption(QStringLiteral("speed"), QStringLiteral("Write speed in KB/s (default: the highest)."),
                                         QStringLiteral("KBS"));
    const QCommandLineOption listOption(QStringLiteral("list"), QStringLiteral("Items list file (.flst) to write."),
                                        QStringLiteral("file.flst"));
    const QCommandLineOption drivesOption(QStringLiteral("list-drives"), QStringLiteral("List the drives and exit."));
    const QCommandLineOption verboseOption(QStringLiteral("verbose"),
                                           QStringLiteral("Print the conversions' log, the writer's stages and the engine's run lines."));
    parser.addOptions({driveOption, imageOption, speedOption, listOption, drivesOption, verboseOption});
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Media files, one track each."), QStringLiteral("[file...]"));
    QStringList arguments = app.arguments();
    arguments.removeAt(1); // "cd"
    parser.process(arguments);
    const bool verbose = parser.isSet(verboseOption);
    if (!verbose)
        QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false"));

    ConsolePrompt prompt;
    setPromptService(&prompt);
    const auto done = [](int status) {
        setPromptService(nullptr);
        return status;
    };
    const QString folder = parser.isSet(imageOption) ? WithSlash(QFileInfo(parser.value(imageOption)).absoluteFilePath())
                                                     : CdBurnerFolder();
    std::unique_ptr<AudioCdBurner> burner;
    if (parser.isSet(imageOption) && !parser.isSet(drivesOption)) {
        std::vector<std::unique_ptr<BurnerDrive>> drives;
        drives.push_back(std::make_unique<DiscImageDrive>(folder));
        burner = std::make_unique<AudioCdBurner>(std::move(drives));
    } else {
        burner = AudioCdBurner::ForThisMachine(folder);
    }
    if (parser.isSet(drivesOption)) {
        for (int i = 1; i <= burner->DriveCount(); ++i) {
            burner->RefreshDrive(i);
            QStringList speeds;
            for (int s = 1; s <= burner->SpeedCount(i); ++s)
                speeds << QString::number(burner->SpeedAt(i, s));
            const QString state = burner->DiscState(i);
            std::printf("%d: %s\n   speeds %s KB/s, capacity %s, %s\n", i, qPrintable(burner->DriveName(i)),
                        qPrintable(speeds.join(QLatin1Char(' '))), qPrintable(CdCapacityText(burner->DiscCapacity(i))),
                        qPrintable(state.isEmpty() ? QStringLiteral("ready") : state));
        }
        if (!burner->MissingDriveReason().isEmpty())
            std::printf("%s\n", qPrintable(burner->MissingDriveReason()));
        return done(0);
    }

    int drive = 1;
    if (parser.isSet(driveOption)) {
        drive = 0;
        for (int i = 1; i <= burner->DriveCount() && drive == 0; ++i)
            if (burner->DriveName(i).contains(parser.value(driveOption)))
                drive = i;
        if (drive == 0)
            return done(usageError(QStringLiteral("no drive named \"%1\" (see --list-drives)").arg(parser.value(driveOption))));
    }
    bool speedOk = true;
    const int speed = parser.isSet(speedOption) ? parser.value(speedOption).toInt(&speedOk) : AudioCdBurner::HighestSpeed;
    if (!speedOk || speed <= 0)
        return done(usageError(QStringLiteral("--speed takes a number of KB/s")));

    const QStringList files = parser.positionalArguments();
    if (parser.isSet(listOption) == !files.isEmpty())
        return done(usageError(QStringLiteral("give either --list FILE.flst or media files")));
    FFmpegVideoEngine engine;
    ItemRowList rows;
    if (parser.isSet(listOption)) {
        if (!QFileInfo(parser.value(listOption)).isFile())
            return done(usageError(QStringLiteral("cannot read the list %1").arg(parser.value(listOption))));
        for (const ItemRow &row : ParseItemsListText(ReadTextFile(parser.value(listOption))).rows)
            rows.append(row);
    } else {
        for (const QString &file : files) {
            if (stop.poll() != 0)
                break;
            const QString path = QFileInfo(file).absoluteFilePath();
            if (const QString why = JobCommand::openError(path, engine); !why.isEmpty())
                return done(usageError(QStringLiteral("cannot open %1: %2").arg(file, why)));
            rows.append(NewItemRow(path, QFileInfo(path).size(), engine.sourceInfo()));
        }
    }
    if (stop.poll() != 0) {
        std::printf("%s\n0 of %d tracks written\n", qPrintable(JobCommand::stoppedText(stop.received())), rows.count());
        return done(JobCommand::stoppedBy(stop.received()));
    }
    if (rows.count() == 0)
        return done(usageError(QStringLiteral("nothing to write")));

    return done(runCdJob(app, stop, rows, *burner, drive, speed, folder, verbose, nullptr));
}

int runCdJob(QCoreApplication &app, TerminationSignals &stop, ItemRowList &rows, AudioCdBurner &burner, int drive,
             int speed, const QString &folder, bool verbose, std::unique_ptr<JobJournal> journal)
{
    FFmpegVideoEngine engine;
    CdBurnJob job(engine, rows, burner);
    if (!job.setTempFolder(folder))
        return usageError(QStringLiteral("The path: ") + folder + QStringLiteral(" cannot be created."));
    if (!journal)
        journal = JobJournal::begin(AppPaths::home());
    job.setJournal(journal.get());
    job.choose(drive, speed);
    bool burned = false;
    int lastPercent = -1;
    const auto line = [](const QString &text) {
        std::printf("%s\n", qPrintable(text));
        std::fflush(stdout);
    };
    // The log is for --verbose; what went wrong with an item is said either way.
    if (verbose) {
        QObject::connect(&job.conversions(), &BatchJob::logLine, line);
        QObject::connect(&job, &CdBurnJob::logLine, line);
        QObject::connect(&job, &CdBurnJob::currentBar, [&](int percent, const QString &) {
            if (job.isBurning() && percent / 10 != lastPercent / 10)
                line(QStringLiteral("%1 %").arg(percent));
            lastPercent = percent;
        });
    }
    QObject::connect(&job.conversions(), &BatchJob::itemEnded,
                     [&](int row, const QString &, BatchJob::ItemEnding ending, const QString &reason) {
                         if (ending == BatchJob::ItemEnding::Failed || !reason.isEmpty())
                             std::fprintf(stderr, "tarvelo cd: %s: %s\n", qPrintable(rows.row(row - 1).ItemName),
                                          qPrintable(reason));
                     });
    bool ended = false;
    QObject::connect(&job, &CdBurnJob::finished, &app, [&](bool written) {
        burned = written;
        ended = true;
        app.quit();
    }, Qt::QueuedConnection);
    QObject::connect(&stop, &TerminationSignals::caught, &job, [&](int number) {
        line(JobCommand::stoppedText(number));
        job.abort();
    });
    line(QStringLiteral("Writing to ") + burner.DriveName(drive));
    job.start({}, OverwriteRule::Overwrite);
    if (stop.poll() != 0)
        job.abort();
    if (!ended)
        app.exec();
    if (burned) {
        if (auto *image = dynamic_cast<DiscImageDrive *>(burner.drive(drive)))
            line(QStringLiteral("Image: ") + image->lastImage());
    }
    const int written = burned ? burner.TrackCount() : 0;
    line(QStringLiteral("%1 of %2 tracks written").arg(written).arg(rows.count()));
    if (stop.received() != 0)
        return JobCommand::stoppedBy(stop.received());
    return burned && written == rows.count() ? 0 : 1;
}

int resumeCdJob(QCoreApplication &app, TerminationSignals &stop, std::unique_ptr<JobJournal> journal,
                const JobJournalState &state, bool verbose)
{
    ConsolePrompt prompt;
    setPromptService(&prompt);
    const std::unique_ptr<AudioCdBurner> burner = AudioCdBurner::ForThisMachine(state.DestinationFolder);
    int drive = 0;
    for (int i = 1; i <= burner->DriveCount() && drive == 0; ++i)
        if (burner->DriveName(i) == state.Drive)
            drive = i;
    int status = 0;
    if (drive == 0) {
        status = usageError(QStringLiteral("the drive \"%1\" of the interrupted job is not here").arg(state.Drive));
    } else {
        ItemRowList rows(state.Rows);
        status = runCdJob(app, stop, rows, *burner, drive, state.Speed, state.DestinationFolder, verbose, std::move(journal));
    }
    setPromptService(nullptr);
    return status;
}


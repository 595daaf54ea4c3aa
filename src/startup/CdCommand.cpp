/*
 * Implements the "cd" console command, which turns media files or a list's rows into audio CD
 * tracks and writes them to a drive or into a disc-image folder. planCd checks the options, picks
 * the burner, drive, speed and loudness, and probes every input into rows kept in a CdPlan. The
 * run lambda then hands that plan to runCdJob. runCdJob drives a CdBurnJob inside the
 * application's event loop, prints failures and progress, and turns the outcome into an exit code.
 * resumeCdJob rebuilds the drive and rows from a journal state and reuses runCdJob.
 */
#include "startup/CdCommand.h"
#include "app/AppOptions.h"
#include "items/AddFiles.h"
#include "items/ItemFacts.h"
#include "jobs/CdBurnJob.h"
#include "jobs/JobRows.h"
#include "platform/burner/DiscImageDrive.h"
#include "platform/burner/AudioCdBurner.h"
#include "platform/engine/FFmpegVideoEngine.h"
#include "settings/AppPaths.h"
#include "support/FileHelpers.h"
#include "support/Prompt.h"
#include "startup/JobCommand.h"
#include <QFileInfo>
#include <cstdio>

namespace {
// The terminal has nobody to answer: messages are printed, questions take their default.
class ConsolePrompt final : public PromptService {
public:
    // Prints the text to standard error. It answers Ok only when the buttons are exactly Ok; every
    // other set gets No, so any yes/no question is declined.
    PromptAnswer ask(const QString &text, PromptIcon, PromptButtons buttons, const QString &) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(text.trimmed()));
        return buttons == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::No;
    }
};

// The console prompt answers while the command runs.
class ConsolePromptInPlace {
public:
    // Installs the console prompt for this object's lifetime and clears it on destruction. Copying
    // is deleted so that a copy's destructor cannot clear the service while the original still
    // runs.
    ConsolePromptInPlace() { setPromptService(&m_prompt); }
    ~ConsolePromptInPlace() { setPromptService(nullptr); }
    ConsolePromptInPlace(const ConsolePromptInPlace &) = delete;
    ConsolePromptInPlace &operator=(const ConsolePromptInPlace &) = delete;

private:
    ConsolePrompt m_prompt;
};

// planCd reads these options. --list and positional files exclude each other, and --per-track is
// accepted only together with --loudness.
const QCommandLineOption driveOption(QStringLiteral("drive"), QStringLiteral("Drive whose name contains NAME (default: the first)."),
                                     QStringLiteral("NAME"));
const QCommandLineOption imageOption(QStringLiteral("image"), QStringLiteral("Write a disc image into DIR instead of a disc."),
                                     QStringLiteral("DIR"));
const QCommandLineOption speedOption(QStringLiteral("speed"), QStringLiteral("Write speed in KB/s (default: the highest)."),
                                     QStringLiteral("KBS"));
const QCommandLineOption listOption(QStringLiteral("list"), QStringLiteral("Items list file (.flst) to write."),
                                    QStringLiteral("file.flst"));
const QCommandLineOption loudnessOption(
    QStringLiteral("loudness"),
    QStringLiteral("Bring the tracks to LUFS integrated loudness (such as -16), true peak at most -1 dBTP, with one\n"
                   "gain for the whole disc."),
    QStringLiteral("LUFS"));
const QCommandLineOption perTrackOption(QStringLiteral("per-track"),
                                        QStringLiteral("With --loudness: each track its own gain instead of one for the disc."));
const QCommandLineOption drivesOption(QStringLiteral("list-drives"), QStringLiteral("List the drives and exit."));

// Holds what planCd decides for the run lambda. prompt is the first member and members are
// destroyed in reverse order, so the console prompt is installed before the burner exists and
// removed only after the burner and rows are gone.
struct CdPlan {
    ConsolePromptInPlace prompt;
    std::unique_ptr<AudioCdBurner> burner;
    QString folder;
    // Drives count from 1, so the default is the first drive.
    int drive = 1;
    int speed = AudioCdBurner::HighestSpeed;
    std::optional<ScenarioLoudness> loudness;
    ItemRowList rows;
};

// Refreshes each drive before reading its speeds and disc state, then prints a two-line entry for
// it; an empty disc state is shown as "ready". A reason for missing drives goes to standard error
// after the list.
void listDrives(AudioCdBurner &burner)
{
    for (int i = 1; i <= burner.DriveCount(); ++i) {
        burner.RefreshDrive(i);
        QStringList speeds;
        for (int s = 1; s <= burner.SpeedCount(i); ++s)
            speeds << QString::number(burner.SpeedAt(i, s));
        const QString state = burner.DiscState(i);
        std::printf("%d: %s\n   speeds %s KB/s, capacity %s, %s\n", i, qPrintable(burner.DriveName(i)),
                    qPrintable(speeds.join(QLatin1Char(' '))), qPrintable(CdCapacityText(burner.DiscCapacity(i))),
                    qPrintable(state.isEmpty() ? QStringLiteral("ready") : state));
    }
    if (!burner.MissingDriveReason().isEmpty())
        std::fprintf(stderr, "tarvelo cd: %s\n", qPrintable(burner.MissingDriveReason()));
}

std::optional<int> planCd(Command::Context &context, CdPlan &plan)
{
    const QCommandLineParser &parser = context.words;
    plan.folder = parser.isSet(imageOption) ? WithSlash(QFileInfo(parser.value(imageOption)).absoluteFilePath())
                                            : CdBurnerFolder();
    // With --image the only drive is a disc-image drive writing into the folder. --list-drives
    // still gets the machine's burner, so it lists real drives.
    if (parser.isSet(imageOption) && !parser.isSet(drivesOption)) {
        std::vector<std::unique_ptr<BurnerDrive>> drives;
        drives.push_back(std::make_unique<DiscImageDrive>(plan.folder));
        plan.burner = std::make_unique<AudioCdBurner>(std::move(drives));
    } else {
        plan.burner = AudioCdBurner::ForThisMachine(plan.folder);
    }
    AudioCdBurner &burner = *plan.burner;
    // Listing ends the command before any other option is checked.
    if (parser.isSet(drivesOption)) {
        listDrives(burner);
        return Command::Done;
    }

    // Takes the first drive whose name contains the text. QString::contains is case-sensitive by
    // default, and 0 stays as "not found" because drives count from 1.
    if (parser.isSet(driveOption)) {
        plan.drive = 0;
        for (int i = 1; i <= burner.DriveCount() && plan.drive == 0; ++i)
            if (burner.DriveName(i).contains(parser.value(driveOption)))
                plan.drive = i;
        if (plan.drive == 0)
            return context.usageError(QStringLiteral("no drive named \"%1\" (see --list-drives)").arg(parser.value(driveOption)));
    }
    // speedOk stays true when --speed is absent. "abc" fails the parse, and "0" or "-8" parse but
    // fail the positive check.
    bool speedOk = true;
    if (parser.isSet(speedOption))
        plan.speed = parser.value(speedOption).toInt(&speedOk);
    if (!speedOk || plan.speed <= 0)
        return context.usageError(QStringLiteral("--speed takes a number of KB/s"));

    if (parser.isSet(perTrackOption) && !parser.isSet(loudnessOption))
        return context.usageError(QStringLiteral("--per-track goes with --loudness"));
    // The LUFS text is checked through a temporary Scenario. LoudnessAlbum "1" asks for one gain
    // for the whole disc, while an empty value asks for a gain per track. ScenarioLoudnessOf's
    // refusal text is shown when it gives one.
    if (parser.isSet(loudnessOption)) {
        Scenario asked;
        asked.LoudnessLUFS = parser.value(loudnessOption);
        asked.LoudnessAlbum = parser.isSet(perTrackOption) ? QString() : QStringLiteral("1");
        QString refusal;
        plan.loudness = ScenarioLoudnessOf(asked, &refusal);
        if (!plan.loudness)
            return context.usageError(refusal.isEmpty() ? QStringLiteral("--loudness takes a number of LUFS") : refusal);
    }
    const QStringList files = parser.positionalArguments();
    // A single comparison rejects both wrong cases: a list together with files, and neither of
    // them.
    if (parser.isSet(listOption) == !files.isEmpty())
        return context.usageError(QStringLiteral("give either --list FILE.flst or media files"));
    FFmpegVideoEngine engine;
    ItemRowList &rows = plan.rows;
    // Only rows that RowsTakingPart keeps are used, and each is probed again before it is
    // appended. A list that cannot be read ends with the usage exit code.
    if (parser.isSet(listOption)) {
        const std::optional<QVector<ItemRow>> listed = JobCommand::readItemsList(context.name, parser.value(listOption));
        if (!listed)
            return Command::Usage;
        for (ItemRow row : RowsTakingPart(*listed)) {
            ProbeItemFacts(row, engine);
            rows.append(row);
        }
    } else {
        // A caught stop signal ends the loop early. Otherwise the first file that cannot be opened
        // stops planning; each good file's row takes its facts from the engine that openError has
        // just used on that path.
        for (const QString &file : JobCommand::filesGiven(files)) {
            if (context.stop.poll() != 0)
                break;
            const QString path = QFileInfo(file).absoluteFilePath();
            if (const QString why = JobCommand::openError(path, engine); !why.isEmpty())
                return context.usageError(QStringLiteral("cannot open %1: %2").arg(file, why));
            rows.append(NewItemRow(path, QFileInfo(path).size(), engine.sourceInfo().facts));
        }
    }
    // A stop caught while planning reports "0 of N tracks written" and ends with whatever
    // stoppedWhilePlanning returns.
    if (const std::optional<int> stopped =
            context.stoppedWhilePlanning(QStringLiteral("0 of %1 tracks written").arg(rows.count())))
        return stopped;
    // Covers a list whose rows were all filtered out, and files cut short by a stop that was not
    // reported above.
    if (rows.count() == 0)
        return context.usageError(QStringLiteral("nothing to write"));
    // No exit code yet, so the command goes on to run the plan.
    return std::nullopt;
}
}

int runCdCommand(int argc, char **argv)
{
    Command::Description<CdPlan> cd;
    cd.name = QStringLiteral("cd");
    cd.about = QStringLiteral(
        "Converts every item of a list (its marked items, when any is marked), or the files given, into CD\n"
        "tracks and writes them as an audio CD or as a CUE/BIN disc image.");
    cd.verboseHelp = QStringLiteral("Print the conversions' log, the writer's stages and the engine's run lines.");
    cd.options = {driveOption, imageOption, speedOption, listOption, loudnessOption, perTrackOption, drivesOption};
    cd.positionals = {{QStringLiteral("files"), QStringLiteral("Media files, one track each."), QStringLiteral("[file...]")}};
    cd.plan = planCd;
    // No journal is passed, so runCdJob begins a new one.
    cd.run = [](Command::Context &context, CdPlan &plan) {
        return runCdJob(context, plan.rows, *plan.burner, plan.drive, plan.speed, plan.folder, nullptr, plan.loudness);
    };
    return Command::run(argc, argv, cd);
}

int runCdJob(Command::Context &context, ItemRowList &rows, AudioCdBurner &burner, int drive, int speed, const QString &folder,
             std::unique_ptr<JobJournal> journal, const std::optional<ScenarioLoudness> &loudness)
{
    FFmpegVideoEngine engine;
    CdBurnJob job(engine, rows, burner);
    if (!job.setTempFolder(folder))
        return context.usageError(QStringLiteral("The path: ") + folder + QStringLiteral(" cannot be created."));
    // A fresh run begins its journal in the application home. A resumed run passes in the journal
    // it is continuing.
    if (!journal)
        journal = JobJournal::begin(AppPaths::home());
    job.setJournal(journal.get());
    job.choose(drive, speed);
    job.setLoudness(loudness);
    bool burned = false;
    int lastPercent = -1;
    const auto line = [&context](const QString &text) { context.line(text); };
    // The log is for --verbose; what went wrong with an item is said either way.
    if (context.verbose) {
        QObject::connect(&job.conversions(), &BatchJob::logLine, line);
        QObject::connect(&job, &CdBurnJob::logLine, line);
        // Prints only while burning, and only when the percent enters a new tens band: 37 after 29
        // prints, 38 after 37 does not. Since -1/10 is 0 in C++, values 0 to 9 never print.
        QObject::connect(&job, &CdBurnJob::currentBar, [&](int percent, const QString &) {
            if (job.isBurning() && percent / 10 != lastPercent / 10)
                line(QStringLiteral("%1 %").arg(percent));
            lastPercent = percent;
        });
    }
    // The signals number rows from 1, hence row - 1. A failed item, or any ending that carries a
    // reason, is reported even without --verbose.
    QObject::connect(&job.conversions(), &BatchJob::itemEnded,
                     [&](int row, const QString &, BatchJob::ItemEnding ending, const QString &reason) {
                         if (ending == BatchJob::ItemEnding::Failed || !reason.isEmpty())
                             std::fprintf(stderr, "tarvelo cd: %s: %s\n", qPrintable(rows.row(row - 1).ItemName),
                                          qPrintable(reason));
                     });
    QObject::connect(&job, &CdBurnJob::trackWarning, [&](int row, const QString &text) {
        std::fprintf(stderr, "tarvelo cd: %s: %s\n", qPrintable(rows.row(row - 1).ItemName), qPrintable(text));
    });
    bool ended = false;
    // Queued, so the slot runs from the event loop; it records the result and quits the loop so
    // that exec returns.
    QObject::connect(&job, &CdBurnJob::finished, &context.app, [&](bool written) {
        burned = written;
        ended = true;
        context.app.quit();
    }, Qt::QueuedConnection);
    // A caught signal is recorded on the context and aborts the job; the exit code later comes
    // from that signal.
    QObject::connect(&context.stop, &TerminationSignals::caught, &job, [&](int number) {
        context.stopped(number);
        job.abort();
    });
    line(QStringLiteral("Writing to ") + burner.DriveName(drive));
    job.start({}, OverwriteRule::Overwrite);
    // Catches a signal that arrived before the connection above could act on it.
    if (context.stop.poll() != 0)
        job.abort();
    // Enters the loop only if the finished slot has not already run.
    if (!ended)
        context.app.exec();
    // The image path is reported only when the chosen drive is a disc-image drive and the write
    // succeeded.
    if (burned) {
        if (auto *image = dynamic_cast<DiscImageDrive *>(burner.drive(drive)))
            context.summary(QStringLiteral("Image: ") + image->lastImage());
    }
    // Counts the burner's tracks only after a successful write, e.g. "3 of 4 tracks written".
    const int written = burned ? burner.TrackCount() : 0;
    context.summary(QStringLiteral("%1 of %2 tracks written").arg(written).arg(rows.count()));
    // A stop signal decides the exit code ahead of success or failure.
    if (context.stop.received() != 0)
        return Command::stoppedBy(context.stop.received());
    // Done needs a successful write and one track for every row.
    return burned && written == rows.count() ? Command::Done : Command::Failed;
}

// Continues an interrupted job from its journal state with the same drive, speed and folder.
int resumeCdJob(Command::Context &context, std::unique_ptr<JobJournal> journal, const JobJournalState &state)
{
    // The console prompt answers for the whole resumed run.
    const ConsolePromptInPlace prompt;
    const std::unique_ptr<AudioCdBurner> burner = AudioCdBurner::ForThisMachine(state.DestinationFolder);
    int drive = 0;
    // Unlike --drive, the name must match exactly, since the state stores the full drive name.
    for (int i = 1; i <= burner->DriveCount() && drive == 0; ++i)
        if (burner->DriveName(i) == state.Drive)
            drive = i;
    if (drive == 0)
        return context.usageError(QStringLiteral("the drive \"%1\" of the interrupted job is not here").arg(state.Drive));
    FFmpegVideoEngine prober;
    // The stored rows are probed again, so their facts come from the files as they are now.
    ItemRowList rows(ProbedRows(state.Rows, prober));
    // No loudness argument is passed, so the resumed job uses runCdJob's default.
    return runCdJob(context, rows, *burner, drive, state.Speed, state.DestinationFolder, std::move(journal));
}


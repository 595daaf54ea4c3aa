#pragma once
#include "jobs/JobRows.h"
#include "scenarios/Scenario.h"
#include "startup/CommandDriver.h"
#include "startup/TerminationSignals.h"
#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class VideoEngine;
struct ItemTags;

// What the headless job commands ("tarvelo convert", "split", "join", "cd") share: the
// folder and scenario they work with, the rows they read, and the report of a running job
// on the terminal.
namespace JobCommand {

// The folder given (or, when none is, the most recent folder, then the application home),
// absolute with a final "/" and created when missing (which the report tells). Empty when
// it cannot be created; the usage error is printed then.
QString destinationFolder(const Command::Context &context, const QString &given);

// The named converting scenario, read; nullopt after the usage error is printed.
std::optional<Scenario> readScenario(const QString &command, const QString &name, VideoEngine &engine);

// The rows of an items list file, or of the list read from stdin when the name is "-";
// relative sources are taken from the list's folder (the working folder for stdin).
// nullopt after the usage error is printed.
std::optional<QVector<ItemRow>> readItemsList(const QString &command, const QString &listFile);

// The media files named on the command line, each "-" replaced by the names read from
// stdin, one a line.
QStringList filesGiven(const QStringList &words);

// The rows of a list file (see readItemsList), each source probed once for its facts as the desktop loads
// it, or of media files (see filesGiven) each probed as the desktop adds it. A file that cannot be opened is told on stderr
// with the reason and counted in unusable. False when the list cannot be read (the usage
// error is printed then). Probing stops early when a termination signal comes.
bool readRows(const QString &command, const QString &listFile, const QStringList &files, VideoEngine &engine,
              const ItemTags &tags, ItemRowList &rows, int &unusable, TerminationSignals &stop);

// Why a media file cannot be taken as an item, in a line (the system's words for a missing
// or unreadable file, or the engine's); empty when it opens. The engine holds its facts then.
QString openError(const QString &path, VideoEngine &engine);

// Prints the lines it is given and, on a terminal, keeps one progress line redrawn under
// them: the job's percent, where the job is ("item 2/5"), its frames per second and time
// left. where returns an empty text while the job is not running. With --quiet it shows
// the summary lines alone.
class ConsoleReport {
public:
    ConsoleReport(const Command::Context &context, std::function<QString()> where);

    // Shows the job's progress signals, and its log lines with verbose.
    template <class Job>
    void follow(Job &job, bool verbose)
    {
        if (verbose)
            QObject::connect(&job, &Job::logLine, [this](const QString &text) { logLine(text); });
        QObject::connect(&job, &Job::jobBar, [this](int, int, const QString &text) { setPercent(text); });
        QObject::connect(&job, &Job::fps, [this](const QString &text) { setFps(text); });
        QObject::connect(&job, &Job::timeLeft, [this](const QString &text) { setTimeLeft(text); });
    }

    // A line of the report; left out with --quiet.
    void line(const QString &text);
    // A line of the summary; printed with --quiet too.
    void summary(const QString &text);
    // A stop by signal number, on stderr, under the progress line's place.
    void stopped(int number);
    void finish();

private:
    void logLine(const QString &text);
    void setPercent(const QString &text);
    void setFps(const QString &text);
    void setTimeLeft(const QString &text);
    void clearProgress();
    void drawProgress();

    std::function<QString()> m_where;
    const Command::Context &m_context;
    const bool m_quiet;
    const bool m_terminal;
    bool m_shown = false;
    bool m_active = true;
    QString m_percent = QStringLiteral("0 %");
    QString m_fps = QStringLiteral("0");
    QString m_timeLeft = QStringLiteral("0:00:00");
};

// Runs the events until the job has finished, if it is running. SIGINT, SIGTERM, SIGHUP and
// SIGQUIT (caught by stop since the command began) abort it cleanly on the way, which the
// report tells: its temporary file goes and the command still prints its summary. Returns
// the signal's number, 0 when none came.
template <class Job>
int runToEnd(QCoreApplication &app, Job &job, ConsoleReport &report, TerminationSignals &stop)
{
    const auto onSignal = [&](int number) {
        report.stopped(number);
        job.abort();
    };
    const QMetaObject::Connection caught = QObject::connect(&stop, &TerminationSignals::caught, &job, onSignal);
    const QMetaObject::Connection ended = QObject::connect(&job, &Job::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    // A signal that came before the job began stops it as soon as it runs.
    if (job.isRunning() && stop.poll() != 0)
        onSignal(stop.received());
    if (job.isRunning())
        app.exec();
    QObject::disconnect(caught);
    QObject::disconnect(ended);
    return stop.received();
}

} // namespace JobCommand

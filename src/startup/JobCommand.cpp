/*
 * Gathers what the headless job commands need before and while a job runs. destinationFolder and
 * readScenario check the words and print the usage error themselves, signalling it with an empty
 * or nullopt result. readRows turns a list file or media file names into item rows, relying on
 * openError to leave the engine holding each source's facts. ConsoleReport prints the job's lines
 * and, on a terminal, keeps one progress line redrawn beneath them.
 */
#include "startup/JobCommand.h"
#include "app/DestinationFolder.h"
#include "items/AddFiles.h"
#include "items/ItemFacts.h"
#include "items/ItemsListFile.h"
#include "jobs/BatchJob.h"
#include "platform/engine/VideoEngine.h"
#include "scenarios/ScenarioFiles.h"
#include "settings/AppPaths.h"
#include "support/FileHelpers.h"
#include "support/OutputFile.h"
#include <QDir>
#include <QFile>
#include <cerrno>
#include <sys/stat.h>
#include <QFileInfo>
#include <cstdio>
#include <unistd.h>

namespace JobCommand {

using Command::usageError;

// The given folder, or ProposedDestination's when the word is empty, is made absolute against the
// working folder and ended with "/", so "out" run in /home/u gives "/home/u/out/".
QString destinationFolder(const Command::Context &context, const QString &given)
{
    const QString &command = context.name;
    QString folder = given;
    if (folder.isEmpty())
        folder = ProposedDestination();
    folder = WithSlash(QFileInfo(folder).absoluteFilePath());
    // Bytes that are not text in the system's encoding reach the program as U+FFFD: the
    // folder so spelt is another one, which must not be made in the place of the one meant.
    if (!QFileInfo(folder).isDir() && folder.contains(QChar::ReplacementCharacter)) {
        // The usage error quotes the word as the user typed it, not its absolute form; a folder
        // that already exists under a name holding U+FFFD is not refused.
        usageError(command, QStringLiteral("the folder name %1 is not valid in the system's encoding").arg(given));
        return QString();
    }
    // MakeFolderPath creates the folder with its parents, and 0 means success; the "created" line
    // is reported only after that.
    if (!QFileInfo(folder).isDir()) {
        if (MakeFolderPath(folder) != 0) {
            usageError(command, QStringLiteral("The path: ") + folder + QStringLiteral(" cannot be created."));
            return QString();
        }
        context.line(QStringLiteral("created ") + folder);
    }
    // A folder named on the command line is the one chosen last, as in the windows: the
    // next job that names none is offered it.
    if (!given.isEmpty())
        SavePathHistory(folder);
    // Each other return is empty for failure, so a returned folder exists and ends with "/".
    return folder;
}

// The existence check comes first, so a name not in the scenario folder gets its own message
// rather than the reader's.
std::optional<Scenario> readScenario(const QString &command, const QString &name, VideoEngine &engine)
{
    if (!ScenarioExists(name)) {
        usageError(command, QStringLiteral("no converting scenario named \"%1\" in %2").arg(name, ScenarioFolder()));
        return std::nullopt;
    }
    QString message;
    // The engine goes to the reader; on failure message holds the reason, which simplified() folds
    // into one line for the usage error.
    std::optional<Scenario> settings = ReadScenario(name, &engine, &message);
    if (!settings)
        usageError(command, QStringLiteral("the converting scenario \"%1\" cannot be read: %2").arg(name, message.simplified()));
    return settings;
}

// The checks go from cheapest to dearest (the name, stat, read permission, then the engine's
// open), so the system's reason comes before the engine's.
QString openError(const QString &path, VideoEngine &engine)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // A path that stat cannot find and that holds U+FFFD was mangled when decoded, so the encoding
    // is named instead of "no such file".
    if (::stat(name.constData(), &st) != 0 && path.contains(QChar::ReplacementCharacter))
        return QStringLiteral("its name is not valid in the system's encoding");
    // For an existing path that is not a regular file, the assignment sets errno to EISDIR for a
    // folder or ENODEV otherwise. Its nonzero value makes the condition true, so errnoText gets a
    // reason just as for a failed stat.
    if (::stat(name.constData(), &st) != 0 || (!S_ISREG(st.st_mode) && (errno = S_ISDIR(st.st_mode) ? EISDIR : ENODEV)))
        return errnoText(errno);
    // The system's words for a file that exists but cannot be read.
    if (::access(name.constData(), R_OK) != 0)
        return errnoText(errno);
    // A zero from openSource means opened; the engine then keeps this source's facts, which
    // readRows takes from sourceInfo right after.
    if (engine.openSource(path) == 0)
        return QString();
    // An engine failure with no text of its own still gets a reason, so the result is never empty
    // when opening fails.
    return engine.sourceInfo().ErrorText.isEmpty() ? QStringLiteral("not a media file this program can read") : engine.sourceInfo().ErrorText;
}

namespace {
// The word that stands for standard input, both as a list file and among media file names.
const QString kStdin = QStringLiteral("-");

// All of stdin up to its end; empty when it cannot be opened.
QByteArray readStdin()
{
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return QByteArray();
    return in.readAll();
}
}

std::optional<QVector<ItemRow>> readItemsList(const QString &command, const QString &listFile)
{
    // A list read from stdin is not checked for existence; its relative sources resolve against
    // the working folder.
    if (listFile == kStdin)
        return ParseItemsListText(TextOfBytes(readStdin()), QDir::currentPath()).rows;
    // A name that exists but is no file, such as a folder, gets "not a file"; otherwise the reason
    // is the system's text for ENOENT.
    if (!QFileInfo(listFile).isFile()) {
        usageError(command, QStringLiteral("cannot read the list %1: %2")
                                .arg(listFile, QFileInfo::exists(listFile) ? QStringLiteral("not a file") : errnoText(ENOENT)));
        return std::nullopt;
    }
    // The list's own folder is the base for its relative sources, e.g. "clip.mp4" listed in
    // /data/a.flst becomes /data/clip.mp4.
    return ParseItemsListText(ReadTextFile(listFile), QFileInfo(listFile).absolutePath()).rows;
}

QStringList filesGiven(const QStringList &words)
{
    QStringList files;
    for (const QString &word : words) {
        if (word != kStdin) {
            files << word;
            continue;
        }
        // Each line of stdin is one name: a trailing CR is dropped for CRLF text and empty lines
        // are skipped, so "a.mp4\r\n\r\nb.mp4" gives two names, decoded from the system's
        // encoding.
        for (QByteArray line : readStdin().split('\n')) {
            if (line.endsWith('\r'))
                line.chop(1);
            if (!line.isEmpty())
                files << QFile::decodeName(line);
        }
    }
    return files;
}

bool readRows(const QString &command, const QString &listFile, const QStringList &files, VideoEngine &engine,
              const ItemTags &tags, ItemRowList &rows, int &unusable, TerminationSignals &stop)
{
    // A list file, when given, wins over the media file words.
    if (!listFile.isEmpty()) {
        const std::optional<QVector<ItemRow>> listed = readItemsList(command, listFile);
        if (!listed)
            return false;
        // The list holds no facts: each source is probed once, as the desktop does on loading.
        for (ItemRow row : *listed) {
            // On a termination signal the loop ends, but true is still returned with the rows read
            // so far; the caller learns of the stop from the signal state.
            if (stop.poll() != 0)
                break;
            ProbeItemFacts(row, engine);
            rows.append(row);
        }
        return true;
    }
    // The same rows the desktop makes when files are added to a list.
    for (const QString &file : filesGiven(files)) {
        if (stop.poll() != 0)
            break;
        const QString path = QFileInfo(file).absoluteFilePath();
        // A file that cannot be opened is told and counted but does not end the reading; the
        // caller decides whether unusable files matter.
        if (const QString why = openError(path, engine); !why.isEmpty()) {
            std::fprintf(stderr, "tarvelo %s: cannot open %s: %s\n", qPrintable(command), qPrintable(file), qPrintable(why));
            ++unusable;
            continue;
        }
        // The size comes from the file and the facts from the engine, which openError has just
        // left holding this source.
        rows.append(NewItemRow(path, QFileInfo(path).size(), engine.sourceInfo().facts, tags));
    }
    return true;
}

// Whether stdout is a terminal is fixed once here and decides whether a progress line is ever
// drawn.
ConsoleReport::ConsoleReport(const Command::Context &context, std::function<QString()> where)
    : m_where(std::move(where)), m_context(context), m_quiet(context.quiet), m_terminal(isatty(fileno(stdout)) == 1)
{
}

void ConsoleReport::line(const QString &text)
{
    if (!m_quiet)
        summary(text);
}

void ConsoleReport::summary(const QString &text)
{
    // The progress line is erased before the text and redrawn after it, so it stays below the last
    // printed line.
    clearProgress();
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
    drawProgress();
}

void ConsoleReport::stopped(int number)
{
    clearProgress();
    std::fflush(stdout);
    // stdout is flushed first so the stop message does not land inside buffered report text.
    m_context.stopped(number);
    drawProgress();
}

void ConsoleReport::finish()
{
    clearProgress();
    // Once finished, drawProgress draws nothing, so summary lines printed after the job leave no
    // progress line behind.
    m_active = false;
}

// Log lines pass through line, so --quiet hides them too.
void ConsoleReport::logLine(const QString &text) { line(BatchJob::LogLineText(text)); }

void ConsoleReport::setPercent(const QString &text)
{
    m_percent = text;
    drawProgress();
}

void ConsoleReport::setFps(const QString &text)
{
    // Keeps the text after the first colon, e.g. "fps:25" gives "25"; with no colon, indexOf's -1
    // plus 1 keeps the whole text.
    m_fps = text.mid(text.indexOf(QLatin1Char(':')) + 1);
    drawProgress();
}

void ConsoleReport::setTimeLeft(const QString &text)
{
    // Skips the first colon and the character after it, e.g. "Time left: 0:01:10" gives "0:01:10";
    // later colons stay.
    m_timeLeft = text.mid(text.indexOf(QLatin1Char(':')) + 2);
    drawProgress();
}

void ConsoleReport::clearProgress()
{
    if (m_terminal && m_shown) {
        // A carriage return and the ANSI erase-to-end-of-line sequence wipe the drawn line in
        // place; nothing is written when no line is shown.
        std::printf("\r\033[K");
        m_shown = false;
    }
}

void ConsoleReport::drawProgress()
{
    // Nothing is drawn into pipes or files, after finish, or with --quiet.
    if (!m_terminal || !m_active || m_quiet)
        return;
    const QString where = m_where();
    // An empty where, as before the job runs, leaves the line undrawn and m_shown false.
    if (where.isEmpty())
        return;
    // The percent is right-aligned in five columns, e.g. " 42 %", so the line keeps its layout;
    // there is no newline, so the next draw overwrites it.
    std::printf("\r\033[K%5s  %s  fps %s  time left %s", qPrintable(m_percent), qPrintable(where), qPrintable(m_fps),
                qPrintable(m_timeLeft));
    std::fflush(stdout);
    m_shown = true;
}

} // namespace JobCommand

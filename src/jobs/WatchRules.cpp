/*
 * Implements the watcher's file-system access on the real disk, the journal of finished files, and
 * the rules that turn file events into files ready to convert. Events and rescans go through
 * consider into m_candidates; takeReady moves settled files into m_taken; finish records each in
 * the journal, then keeps, trashes or moves the source. The journal is read once by load and
 * rewritten whole by each record, with m_order keeping its lines in first-recorded order.
 * WatchRules holds a WatchFiles and a WatchJournal by reference without owning them, and all its
 * timing comes from the injected clock.
 */
#include "jobs/WatchRules.h"
#include "support/OutputFile.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cerrno>
#include <climits>
#include <sys/stat.h>

QStringList DiskWatchFiles::list(const QString &folder, bool recursive) const
{
    QStringList paths;
    // Hidden entries are left out here already: a hidden folder is never walked into.
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot,
                    recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext())
        paths << it.next();
    return paths;
}

std::optional<FileStamp> DiskWatchFiles::stamp(const QString &path) const
{
    struct stat st {};
    // stat follows the name, so anything it cannot reach, and anything that is not a regular file
    // such as a folder, gives no stamp.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    // Seconds and nanoseconds become milliseconds: 5 s and 250000000 ns give 5000 + 250 = 5250.
    return FileStamp{qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000};
}

// error is written without a check, so callers must pass a string. QFile::rename refuses a target
// that already exists, which is why finish looks for a free name first.
bool DiskWatchFiles::move(const QString &from, const QString &to, QString *error)
{
    QFile file(from);
    if (file.rename(to))
        return true;
    *error = file.errorString();
    return false;
}

// Some trash failures leave Qt's error text empty; a fixed reason is given then, so the caller
// never reports an empty cause.
bool DiskWatchFiles::trash(const QString &path, QString *error)
{
    QFile file(path);
    if (file.moveToTrash())
        return true;
    *error = file.errorString().isEmpty() ? QStringLiteral("the desktop's trash cannot take it") : file.errorString();
    return false;
}

// QDir::mkpath also succeeds when the folder is already there, so the caller may call this for
// every move.
bool DiskWatchFiles::makeFolder(const QString &path)
{
    return QDir().mkpath(path);
}

QString WatchSettings::problem() const
{
    // An existing path is compared by file identity, so two spellings of one folder count as the
    // same; a path that is not there yet can only be compared as text.
    const auto same = [](const QString &a, const QString &b) {
        return FileIdentity::of(a).exists() ? FileIdentity::of(a) == FileIdentity::of(b) : a == b;
    };
    if (same(destination, folder))
        return QStringLiteral("the destination is the watched folder: its outputs would be taken as new files");
    if (then == WatchThen::Move && same(moveTo, folder))
        return QStringLiteral("--then move needs a folder other than the watched one");
    return QString();
}

namespace {
// The order matches WatchEnding: load turns a word into its position, and record turns an ending
// into the word at its position.
const char *const kEndingNames[] = {"converted", "skipped", "failed", "refused"};
const QByteArray kHeader = "tarvelo watch journal 1";
}

WatchJournal::WatchJournal(QString path) : m_path(std::move(path)) {}

QString WatchJournal::fileName()
{
    return QStringLiteral(".tarvelo-watched");
}

bool WatchJournal::load(QString *error)
{
    m_entries.clear();
    m_order.clear();
    QFile file(m_path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QList<QByteArray> lines = file.readAll().split('\n');
    // The first line must match the header exactly (apart from surrounding blanks); any other file
    // is refused rather than read as a journal and later overwritten.
    if (lines.value(0).trimmed() != kHeader) {
        if (error)
            *error = QStringLiteral("not a watch journal of this program");
        return false;
    }
    // Lines that cannot be read were cut by a crash of an older writer: their files come again.
    for (const QByteArray &line : lines.mid(1)) {
        // Trimming also drops a carriage return. The empty piece after the final line end splits
        // into a single field and is skipped by the count check.
        const QList<QByteArray> fields = line.trimmed().split(' ');
        if (fields.size() != 4)
            continue;
        const auto ending = std::find(std::begin(kEndingNames), std::end(kEndingNames), fields[0]);
        bool sizeRead = false, timeRead = false;
        const FileStamp stamp{fields[1].toLongLong(&sizeRead), fields[2].toLongLong(&timeRead)};
        if (ending == std::end(kEndingNames) || !sizeRead || !timeRead)
            continue;
        const QString path = QUrl::fromPercentEncoding(fields[3]);
        // A later line for the same path replaces the earlier entry but keeps that path's first
        // position in m_order.
        if (!m_entries.contains(path))
            m_order << path;
        m_entries.insert(path, Entry{stamp, WatchEnding(ending - std::begin(kEndingNames))});
    }
    return true;
}

// A path recorded with another size or time is not contained, so a new version of a finished file
// is taken again.
bool WatchJournal::contains(const QString &path, const FileStamp &stamp) const
{
    const auto entry = m_entries.constFind(path);
    return entry != m_entries.cend() && entry->stamp == stamp;
}

bool WatchJournal::record(const QString &path, const FileStamp &stamp, WatchEnding ending, QString *error)
{
    // The memory is updated before the file is written, so a failed write still keeps the file
    // from being taken again in this run.
    if (!m_entries.contains(path))
        m_order << path;
    m_entries.insert(path, Entry{stamp, ending});
    QByteArray text = kHeader + '\n';
    for (const QString &each : std::as_const(m_order)) {
        const Entry &entry = m_entries[each];
        // Encoded, so a name with blanks or line ends stays one field.
        text += QByteArray(kEndingNames[int(entry.ending)]) + ' ' + QByteArray::number(entry.stamp.size) + ' ' +
                QByteArray::number(entry.stamp.modified) + ' ' + QUrl::toPercentEncoding(each, "/") + '\n';
    }
    return writeFileAtomically(m_path, text, error);
}

// The clock is stored and only called later, so tests can move time by hand.
WatchRules::WatchRules(WatchSettings settings, WatchFiles &files, WatchJournal &journal, std::function<qint64()> clock)
    : m_settings(std::move(settings)), m_files(files), m_journal(journal), m_clock(std::move(clock))
{
}

bool WatchRules::isIgnoredName(const QString &fileName)
{
    static const QString partial[] = {QStringLiteral(".part"), QStringLiteral(".crdownload"), QStringLiteral(".!qB")};
    // Every hidden name is left out, which includes the journal file ".tarvelo-watched" when it
    // lies in a watched tree. The download endings match in any case, so "video.PART" is ignored
    // too.
    if (fileName.startsWith(QLatin1Char('.')))
        return true;
    return std::any_of(std::begin(partial), std::end(partial),
                       [&](const QString &end) { return fileName.endsWith(end, Qt::CaseInsensitive); });
}

QString WatchRules::relativePath(const QString &path) const
{
    // The folder ends in "/", so with folder "/w/" the path "/w/a/b.mp4" gives "a/b.mp4". A path
    // outside the folder gives an empty text.
    return path.startsWith(m_settings.folder) ? path.mid(m_settings.folder.size()) : QString();
}

bool WatchRules::isIgnored(const QString &path) const
{
    const QString relative = relativePath(path);
    if (relative.isEmpty())
        return true;
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // More than one part means the file lies in a subfolder, which is taken only when recursive.
    if (parts.isEmpty() || isIgnoredName(parts.last()) || (!m_settings.recursive && parts.size() > 1))
        return true;
    // Every part but the last is a folder on the way; the last has already been checked as a name.
    if (std::any_of(parts.cbegin(), parts.cend() - 1, [](const QString &part) { return part.startsWith(QLatin1Char('.')); }))
        return true;
    // Outputs and moved sources that live inside the watched folder are not new files.
    return path.startsWith(m_settings.destination) ||
           (m_settings.then == WatchThen::Move && path.startsWith(m_settings.moveTo));
}

void WatchRules::consider(const QString &path, bool writing)
{
    // A taken file is not looked at again until finish or release removes it from m_taken.
    if (m_taken.contains(path) || isIgnored(path))
        return;
    const auto known = m_candidates.find(path);
    if (known != m_candidates.end()) {
        // Only the writer state changes for a known file: its stamp and settle start stay, so
        // takeReady alone decides when it has settled.
        known->writing = writing;
        return;
    }
    const std::optional<FileStamp> stamp = m_files.stamp(path);
    // A file being written is taken as a candidate even with a journaled stamp, since the writing
    // makes a new version. A closed file whose stamp is in the journal was already handled.
    if (!stamp || (!writing && m_journal.contains(path, *stamp)))
        return;
    m_candidates.insert(path, Candidate{*stamp, m_clock(), writing});
}

void WatchRules::writing(const QString &path)
{
    consider(path, true);
}

void WatchRules::completed(const QString &path)
{
    consider(path, false);
}

void WatchRules::appeared(const QString &path)
{
    // Unlike completed, this leaves a waiting file's writer state alone, so a rescan never clears
    // a writing flag.
    if (!m_candidates.contains(path))
        consider(path, false);
}

void WatchRules::rescan()
{
    for (const QString &path : m_files.list(m_settings.folder, m_settings.recursive))
        appeared(path);
}

QStringList WatchRules::takeReady()
{
    const qint64 now = m_clock();
    QStringList ready;
    for (auto it = m_candidates.begin(); it != m_candidates.end();) {
        const std::optional<FileStamp> stamp = m_files.stamp(it.key());
        // A file that went away, or whose current stamp was recorded in the meantime, stops
        // waiting.
        if (!stamp || m_journal.contains(it.key(), *stamp)) {
            it = m_candidates.erase(it);
            continue;
        }
        if (*stamp != it->stamp) {
            it->stamp = *stamp;
            // Any change to size or time restarts the settle wait from now.
            it->since = now;
        } else if (!it->writing && now - it->since >= SettleMs) {
            ready << it.key();
            // The stamp it settled with is kept, so finish can tell whether the file changed while
            // it was converted.
            m_taken.insert(it.key(), it->stamp);
            it = m_candidates.erase(it);
            continue;
        }
        ++it;
    }
    // Sorted so that files settling in the same look are handed out in name order, whatever the
    // hash order.
    ready.sort();
    return ready;
}

qint64 WatchRules::nextCheckIn() const
{
    const qint64 now = m_clock();
    qint64 next = -1;
    for (const Candidate &candidate : m_candidates) {
        // A file held open waits for its writer's close, not for time.
        if (candidate.writing)
            continue;
        // An overdue file gives 0. With since 1000, now 2500 and SettleMs 2000, the wait is 1000 +
        // 2000 - 2500 = 500.
        const qint64 wait = qMax<qint64>(0, candidate.since + SettleMs - now);
        next = next < 0 ? wait : qMin(next, wait);
    }
    return next;
}

QString WatchRules::outputFolder(const QString &path) const
{
    const QString relative = relativePath(path);
    const int slash = relative.lastIndexOf(QLatin1Char('/'));
    // With relative "a/b.mp4", the slash is at 1, so the output folder is the destination followed
    // by "a/". A file directly in the folder, or outside it, goes to the destination itself.
    return m_settings.destination + (slash < 0 ? QString() : relative.left(slash + 1));
}

void WatchRules::release(const QString &path)
{
    // The file is not made a candidate again here; the next event or rescan finds it, since it is
    // neither taken nor journaled.
    m_taken.remove(path);
}

QString WatchRules::finish(const QString &path, WatchEnding ending, QString *error)
{
    const FileStamp taken = m_taken.take(path);
    QString journalError;
    // A journal failure is reported through error, but the then-action still runs; a later failure
    // replaces that message.
    if (!m_journal.record(path, taken, ending, &journalError))
        *error = QStringLiteral("cannot write the watch journal %1: %2").arg(m_journal.path(), journalError);
    if (ending != WatchEnding::Converted || m_settings.then == WatchThen::Keep)
        return QString();
    // A source written again while it was converted is another version: it stays for its
    // own turn rather than going with the output of the old one.
    if (m_files.stamp(path) != std::optional<FileStamp>(taken)) {
        *error = QStringLiteral("the file changed while it was converted; it stays");
        return QString();
    }
    QString why;
    if (m_settings.then == WatchThen::Trash) {
        if (m_files.trash(path, &why))
            return QStringLiteral("moved to the trash");
        *error = QStringLiteral("cannot move it to the trash: ") + why;
        return QString();
    }
    // The move folder mirrors the source's subfolders, as outputFolder does for outputs.
    const QString wanted = m_settings.moveTo + relativePath(path);
    if (!m_files.makeFolder(QFileInfo(wanted).path())) {
        *error = QStringLiteral("cannot create the folder ") + QFileInfo(wanted).path();
        return QString();
    }
    QString target = wanted;
    // Names are tried with n counting up from 2 until neither a regular file nor any other entry
    // holds the name.
    for (int n = 2; m_files.stamp(target) || QFileInfo::exists(target); ++n)
        target = numberedName(wanted, n);
    if (m_files.move(path, target, &why))
        return QStringLiteral("moved to ") + target;
    *error = QStringLiteral("cannot move it to %1: %2").arg(target, why);
    return QString();
}

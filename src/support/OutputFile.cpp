#include "support/OutputFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The temporary name: "." + this + six random characters + ".part". It never grows with
// the destination's name, and it marks the file as a run's for the stale-file cleanup.
constexpr char TempStem[] = ".tarvelo-";
constexpr char TempSuffix[] = ".part";

// The process's umask, read without changing it.
mode_t processUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    mode_t mask = 022;
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("Umask:"))
                mask = mode_t(line.mid(6).trimmed().toInt(nullptr, 8));
    return mask;
}

bool isTempName(const QString &name)
{
    return name.size() == int(sizeof TempStem - 1 + 6 + sizeof TempSuffix - 1) && name.startsWith(QLatin1String(TempStem)) &&
           name.endsWith(QLatin1String(TempSuffix));
}

} // namespace

QString writeErrorName(int errnoValue)
{
    switch (errnoValue) {
    case ENOSPC: return QStringLiteral("no space left on the disk");
    case EDQUOT: return QStringLiteral("the disk quota is used up");
    case EFBIG: return QStringLiteral("the file is too large for the file system");
    case EACCES:
    case EPERM: return QStringLiteral("no permission to write there");
    case EROFS: return QStringLiteral("the file system is read-only");
    case EIO: return QStringLiteral("I/O error");
    default: return QString();
    }
}

QString errnoText(int e)
{
    const QString name = writeErrorName(e);
    return name.isEmpty() ? QString::fromLocal8Bit(std::strerror(e)) : name;
}

FileIdentity FileIdentity::of(const QString &path)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

ssize_t FileSystemCalls::write(int fd, const void *data, size_t size) const { return ::write(fd, data, size); }
int FileSystemCalls::fsync(int fd) const { return ::fsync(fd); }
int FileSystemCalls::rename(const char *from, const char *to) const { return std::rename(from, to); }

int FileSystemCalls::renameNoReplace(const char *from, const char *to) const
{
    const int done = int(::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 1u /* RENAME_NOREPLACE */));
    if (done == 0 || (errno != EINVAL && errno != ENOSYS))
        return done;
    // A file system without renameat2 flags: a hard link never replaces anything either.
    if (::link(from, to) != 0)
        return -1;
    ::unlink(from);
    return 0;
}

const FileSystemCalls &systemFileCalls()
{
    static const FileSystemCalls calls;
    return calls;
}

QString numberedName(const QString &path, int n)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const bool hasExtension = dot > 0;
    const QString stem = hasExtension ? name.left(dot) : name;
    const QString extension = hasExtension ? name.mid(dot) : QString();
    return path.left(path.size() - name.size()) + QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(extension);
}

int syncFolder(const QString &folder, const FileSystemCalls &calls)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int result = calls.fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

namespace {
// Writes all of bytes, through short writes; 0 or the errno.
int writeAll(int fd, const QByteArray &bytes, const FileSystemCalls &calls)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = calls.write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        done += n;
    }
    return 0;
}
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error, const FileSystemCalls &calls)
{
    const QFileInfo info(path);
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    QByteArray temp = QFile::encodeName(info.absolutePath()) + "/." + QFile::encodeName(info.fileName()).left(40) + ".XXXXXX";
    const auto failed = [&](const QString &step, int e) {
        if (error)
            *error = QStringLiteral("Cannot %1 %2: %3").arg(step, info.absoluteFilePath(), errnoText(e));
        return false;
    };
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return failed(QStringLiteral("write"), errno);
    // A file that replaces another keeps its permissions; a new one gets the user's usual ones.
    struct stat old {};
    fchmod(fd, ::stat(target.constData(), &old) == 0 ? (old.st_mode & 07777) : (0666 & ~processUmask()));
    int e = writeAll(fd, bytes, calls);
    QString step = QStringLiteral("write");
    if (e == 0 && calls.fsync(fd) != 0) {
        e = errno;
        step = QStringLiteral("flush");
    }
    if (::close(fd) != 0 && e == 0) {
        e = errno;
        step = QStringLiteral("flush");
    }
    if (e == 0 && calls.rename(temp.constData(), target.constData()) != 0) {
        e = errno;
        step = QStringLiteral("replace");
    }
    if (e != 0) {
        ::unlink(temp.constData());
        return failed(step, e);
    }
    // The new content is in place; a failed folder flush only weakens its durability.
    syncFolder(info.absolutePath(), calls);
    return true;
}

OutputFile::~OutputFile()
{
    if (!m_committed && !m_temp.isEmpty())
        QFile::remove(m_temp);
    release();
}

void OutputFile::release()
{
    if (m_lock >= 0)
        ::close(m_lock);
    m_lock = -1;
}

QString OutputFile::nameError(const QString &destination)
{
    const QFileInfo info(destination);
    // A name the system's encoding cannot spell would be written under another one.
    if (QFile::decodeName(QFile::encodeName(destination)) != destination)
        return QStringLiteral("The name %1 cannot be written on this system: it is not valid in its encoding.").arg(destination);
    const long longest = pathconf(QFile::encodeName(info.absolutePath()).constData(), _PC_NAME_MAX);
    const qsizetype bytes = QFile::encodeName(info.fileName()).size();
    const qsizetype limit = longest > 0 ? qsizetype(longest) : NAME_MAX;
    if (bytes <= limit)
        return QString();
    return QStringLiteral("The name %1 is too long for the file system: %2 bytes, at most %3.")
        .arg(info.fileName()).arg(bytes).arg(limit);
}

int OutputFile::create(QString &error)
{
    const QFileInfo destination(m_destination);
    if (!destination.absoluteDir().exists()) {
        error = QStringLiteral("The folder %1 does not exist.").arg(destination.absolutePath());
        return ENOENT;
    }
    error = nameError(m_destination);
    if (!error.isEmpty())
        return ENAMETOOLONG;
    QByteArray name = QFile::encodeName(destination.absolutePath()) + '/' + TempStem + "XXXXXX" + TempSuffix;
    const int fd = mkostemps(name.data(), int(sizeof TempSuffix - 1), O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        error = QStringLiteral("Cannot write in %1: %2").arg(destination.absolutePath(), errnoText(e));
        return e;
    }
    m_lock = fd;
    m_temp = QFile::decodeName(name);
    // The lock tells the stale-file cleanup of other jobs that this run still lives; it
    // goes with the process however that ends.
    flock(fd, LOCK_EX | LOCK_NB);
    // The finished file is an ordinary file of the user, not a private temporary one.
    if (fchmod(fd, 0666 & ~processUmask()) != 0) {
        const int e = errno;
        error = QStringLiteral("Cannot set the permissions of %1: %2").arg(m_temp, errnoText(e));
        return e;
    }
    return 0;
}

OutputFile::OutputFile(QString destination, FileIdentity replaceable, bool takeFreeName, const FileSystemCalls &calls)
    : m_destination(std::move(destination)), m_replaceable(replaceable), m_takeFreeName(takeFreeName), m_calls(calls)
{
}

int OutputFile::commit(QString &error)
{
    const QByteArray from = QFile::encodeName(m_temp);
    // The data first: a name that points at blocks never written would survive a power cut
    // as an empty or torn file.
    if (m_calls.fsync(m_lock) != 0) {
        const int e = errno;
        error = QStringLiteral("Cannot write %1: %2").arg(m_destination, errnoText(e));
        return e;
    }
    QString destination = m_destination;
    for (int n = 2;; ++n) {
        const QByteArray to = QFile::encodeName(destination);
        // Only the very file the user agreed to replace is replaced; anything that came
        // there meanwhile (a file of the user's, another job's output) is kept.
        const FileIdentity there = FileIdentity::of(destination);
        const bool replace = there.exists() && there == m_replaceable;
        if ((replace ? m_calls.rename(from.constData(), to.constData())
                     : m_calls.renameNoReplace(from.constData(), to.constData())) == 0)
            break;
        const int e = errno;
        if (e != EEXIST) {
            error = QStringLiteral("Cannot rename the finished file to %1: %2").arg(destination, errnoText(e));
            return e;
        }
        if (!m_takeFreeName) {
            error = QStringLiteral("The file %1 appeared while the run was writing; it is kept.").arg(destination);
            return e;
        }
        destination = numberedName(m_destination, n);
    }
    m_destination = destination;
    m_committed = true;
    release();
    if (const int e = syncFolder(QFileInfo(m_destination).absolutePath(), m_calls)) {
        error = QStringLiteral("Cannot write %1: %2").arg(m_destination, errnoText(e));
        return e;
    }
    return 0;
}

QStringList OutputFile::removeStale(const QString &folder)
{
    QStringList removed;
    const QDir dir(folder);
    const QStringList pattern{QLatin1String(TempStem) + QStringLiteral("??????") + QLatin1String(TempSuffix)};
    for (const QString &name : dir.entryList(pattern, QDir::Files | QDir::Hidden | QDir::System)) {
        if (!isTempName(name))
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat st {};
        // Only a regular file nobody holds locked: a live run keeps its lock to the end.
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(path.constData()) == 0)
            removed << name;
        ::close(fd);
    }
    return removed;
}

#include "platform/engine/OutputFile.h"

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

QString errnoText(int e)
{
    const QString name = writeErrorName(e);
    return name.isEmpty() ? QString::fromLocal8Bit(std::strerror(e)) : name;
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

int OutputFile::commit(QString &error)
{
    const QByteArray from = QFile::encodeName(m_temp), to = QFile::encodeName(m_destination);
    // rename() replaces an existing destination in one step.
    if (std::rename(from.constData(), to.constData()) != 0) {
        const int e = errno;
        error = QStringLiteral("Cannot rename the finished file to %1: %2").arg(m_destination, errnoText(e));
        return e;
    }
    m_committed = true;
    release();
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

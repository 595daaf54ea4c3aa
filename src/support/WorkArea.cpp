/*
 * Makes, locks and removes a job's private folder, and sweeps away the folders that dead jobs left
 * behind. create builds a unique hidden folder under the parent with mkdtemp, then opens a lock
 * file inside it and holds an exclusive flock on it. remove deletes the folder and closes that
 * descriptor, and the destructor calls remove. removeStale looks at sibling folders with the same
 * name pattern and deletes only those whose lock file exists and can be locked at once.
 */
#include "support/WorkArea.h"
#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
constexpr char AreaStem[] = ".tarvelo-work-";
constexpr char LockName[] = ".lock";
}

WorkArea::~WorkArea()
{
    remove();
}

bool WorkArea::create(const QString &parent, QString &error)
{
    remove();
    // mkdtemp replaces the six X's in place with random characters, which is why removeStale
    // matches exactly six further characters.
    QByteArray name = QFile::encodeName(QDir(parent).absolutePath()) + '/' + AreaStem + "XXXXXX";
    if (!mkdtemp(name.data())) {
        error = QStringLiteral("Cannot make a work folder in %1: %2").arg(parent, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    m_path = QFile::decodeName(name) + QLatin1Char('/');
    // The lock is what tells another job's clean-up that this area is in use; it goes with
    // the process however that ends.
    m_lock = ::open((name + '/' + LockName).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // LOCK_NB makes a lock that is already held fail at once instead of waiting for it.
    if (m_lock < 0 || flock(m_lock, LOCK_EX | LOCK_NB) != 0) {
        error = QStringLiteral("Cannot lock the work folder %1: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
        remove();
        return false;
    }
    return true;
}

void WorkArea::remove()
{
    if (!m_path.isEmpty())
        QDir(m_path).removeRecursively();
    m_path.clear();
    if (m_lock >= 0)
        ::close(m_lock);
    m_lock = -1;
}

QStringList WorkArea::removeStale(const QString &parent)
{
    QStringList removed;
    const QDir dir(parent);
    for (const QString &name : dir.entryList({QLatin1String(AreaStem) + QStringLiteral("??????")},
                                             QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot)) {
        // An area without its lock is one being made this moment, or not ours: it stays.
        const int fd = ::open(QFile::encodeName(dir.filePath(name) + QLatin1Char('/') + QLatin1String(LockName)).constData(),
                              O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        // The flock succeeds only when no living process holds the area's lock, so a running job's
        // folder is skipped.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && QDir(dir.filePath(name)).removeRecursively())
            removed << name;
        ::close(fd);
    }
    return removed;
}

/*
 * Turns Linux inotify events into Qt signals. watch opens a non-blocking inotify descriptor, adds
 * the folder (and, when recursive, each subfolder already present) and hands the descriptor to a
 * QSocketNotifier, whose activation runs read on the event loop. m_folders maps each watch
 * descriptor to its folder path so event names become full paths; entries go when the kernel ends
 * a watch.
 */
#include "platform/system/FolderEvents.h"
#include <QDirIterator>
#include <QFile>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace {
// IN_ONLYDIR makes adding a watch fail for anything but a folder.
constexpr uint32_t kMask = IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_ONLYDIR;
}

FolderEvents::FolderEvents(QObject *parent) : QObject(parent) {}

FolderEvents::~FolderEvents()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FolderEvents::watch(const QString &folder, bool recursive, QString *error)
{
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    m_recursive = recursive;
    if (m_fd < 0 || !addFolder(folder)) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &FolderEvents::read);
    return true;
}

bool FolderEvents::addFolder(const QString &folder)
{
    const int wd = inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), kMask);
    if (wd < 0)
        return false;
    m_folders.insert(wd, folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
    // A folder moved in comes with its subfolders; one made empty fills after this.
    if (m_recursive) {
        // Every existing subfolder gets its own watch; its events then arrive under its own
        // descriptor.
        QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString sub = it.next();
            const int subWd = inotify_add_watch(m_fd, QFile::encodeName(sub).constData(), kMask);
            // A subfolder that cannot be watched is skipped; the folder still counts as watched.
            if (subWd >= 0)
                m_folders.insert(subWd, sub + QLatin1Char('/'));
        }
    }
    return true;
}

void FolderEvents::read()
{
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        // The descriptor is non-blocking, so once the queue is empty read returns -1 and the loop
        // ends; each activation drains every pending event.
        const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        if (got <= 0)
            return;
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            // Each record is the fixed header plus len bytes of padded name, so the next record
            // starts right after.
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                emit overflowed();
                continue;
            }
            // IN_IGNORED arrives when a watch ends, as when its folder is removed; its descriptor
            // is then forgotten.
            if (event->mask & IN_IGNORED) {
                m_folders.remove(event->wd);
                continue;
            }
            const auto folder = m_folders.constFind(event->wd);
            // A zero len means the event is about the watched folder itself, with no entry name to
            // report.
            if (folder == m_folders.cend() || event->len == 0)
                continue;
            const QString path = *folder + QFile::decodeName(event->name);
            if (event->mask & IN_ISDIR) {
                // Hidden folders are the program's own work folders, or nothing to convert.
                if (m_recursive && (event->mask & (IN_CREATE | IN_MOVED_TO)) && event->name[0] != '.') {
                    addFolder(path);
                    emit folderAdded(path);
                }
            } else if (event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) {
                emit completed(path);
            } else if (event->mask & IN_MODIFY) {
                emit writing(path);
            } else if (event->mask & IN_CREATE) {
                emit appeared(path);
            }
        }
    }
}

#pragma once
#include <QHash>
#include <QObject>
#include <QString>

class QSocketNotifier;

// What the kernel tells about the files of a folder (and, when recursive, of its subfolders
// as they come), as Qt signals on the event loop: a file written to, a file closed after
// writing or moved in, a folder that came. The process sleeps in between. Events can be
// lost (a full kernel queue, a folder made and filled before it is watched): overflowed
// says so, and a watcher also looks at the folder now and then.
class FolderEvents : public QObject {
    Q_OBJECT
public:
    explicit FolderEvents(QObject *parent = nullptr);
    ~FolderEvents() override;

    // Starts watching; false with the system's reason in error.
    bool watch(const QString &folder, bool recursive, QString *error);

signals:
    void writing(const QString &path);
    // A name came (created, or linked in whole from an unnamed file): no writer is known.
    void appeared(const QString &path);
    void completed(const QString &path);
    void folderAdded(const QString &path);
    void overflowed();

private:
    bool addFolder(const QString &folder);
    void read();

    int m_fd = -1;
    bool m_recursive = false;
    QSocketNotifier *m_notifier = nullptr;
    QHash<int, QString> m_folders; // watch descriptor -> folder, ending in "/"
};

#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <sys/types.h>

// Who a file is, whatever it is called: a link, a "..", another spelling of the same file
// all give one identity. Empty for a path that names nothing.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;

    bool exists() const { return inode != 0; }
    bool operator==(const FileIdentity &) const = default;
    // Follows links, as opening the path would.
    static FileIdentity of(const QString &path);
};

// The calls through which every file this program commits reaches the disk. The system's
// are used unless a test gives its own, which may fail any of them (a full disk, an I/O
// error) to show that nothing already on the disk is lost.
class FileSystemCalls {
public:
    virtual ~FileSystemCalls() = default;
    virtual ssize_t write(int fd, const void *data, size_t size) const;
    virtual int fsync(int fd) const;
    // Fails with EEXIST when the destination exists, whatever it is.
    virtual int renameNoReplace(const char *from, const char *to) const;
    virtual int rename(const char *from, const char *to) const;
};
const FileSystemCalls &systemFileCalls();

// Replaces a small file of the application (a list, a scenario, the journal, the path
// history) in one step: written aside, every write and the flush checked, renamed over the
// old file and the folder flushed. When any step fails the old file stays as it was, no
// partial file is left, and error (when given) tells why.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr,
                         const FileSystemCalls &calls = systemFileCalls());

// The file a run writes: a hidden temporary name beside the destination, short whatever
// the destination is called, locked while the run lives; the permissions any new file of
// this user gets. The commit flushes the file, puts it in place without replacing what the
// user did not agree to replace, and flushes the folder, so a reported success survives a
// power cut. A file never committed is deleted with this object.
class OutputFile {
public:
    // replaceable: the file found at the destination when the job was planned, which the
    // user agreed to replace; any other file there at the commit is kept. Then the output
    // takes the first free "name (n).ext" when takeFreeName, else the commit fails.
    explicit OutputFile(QString destination, FileIdentity replaceable = {}, bool takeFreeName = true,
                        const FileSystemCalls &calls = systemFileCalls());
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // 0, or the errno of the failure with error set.
    int create(QString &error);
    const QString &path() const { return m_temp; }
    // 0, or the errno of the failure with error set; the temporary file then stays until
    // this object goes, and nothing at the destination has changed.
    int commit(QString &error);
    bool committed() const { return m_committed; }
    // Where the output is: the destination, or the free name it took.
    const QString &destination() const { return m_destination; }

    // Why a destination cannot be written under its name (longer than its file system
    // takes, or a name the system cannot spell), or empty.
    static QString nameError(const QString &destination);
    // Removes the temporary files of runs that no longer live (killed, or ended with the
    // session) from a folder; files of runs still writing are locked and stay. Returns the
    // names removed.
    static QStringList removeStale(const QString &folder);

private:
    void release();

    QString m_destination, m_temp;
    FileIdentity m_replaceable;
    bool m_takeFreeName;
    const FileSystemCalls &m_calls;
    int m_lock = -1; // the temporary file, open and locked while the run lives
    bool m_committed = false;
};

// "clip.mp4" -> "clip (n).mp4"; a name without an extension takes the number at its end.
QString numberedName(const QString &path, int n);

// Flushes a folder's entries (a rename, a new name) to the disk.
int syncFolder(const QString &folder, const FileSystemCalls &calls = systemFileCalls());

// The name of a write failure a user can act on (no space, no permission, read-only file
// system, I/O error), or empty for other errno values.
QString writeErrorName(int errnoValue);
// The user's words for an errno: the name above, else the system's text.
QString errnoText(int errnoValue);

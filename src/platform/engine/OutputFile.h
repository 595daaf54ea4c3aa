#pragma once
#include <QString>
#include <QStringList>

// The file a run writes: a hidden temporary name beside the destination, short whatever
// the destination is called, locked while the run lives; the permissions any new file of
// this user gets; and a rename that replaces the destination in one step. A file never
// committed is deleted with this object.
class OutputFile {
public:
    explicit OutputFile(QString destination) : m_destination(std::move(destination)) {}
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // 0, or the errno of the failure with error set.
    int create(QString &error);
    const QString &path() const { return m_temp; }
    int commit(QString &error);
    bool committed() const { return m_committed; }

    // Why a destination cannot be written under its name (longer than its file system
    // takes), or empty.
    static QString nameError(const QString &destination);
    // Removes the temporary files of runs that no longer live (killed, or ended with the
    // session) from a folder; files of runs still writing are locked and stay. Returns the
    // names removed.
    static QStringList removeStale(const QString &folder);

private:
    void release();

    QString m_destination, m_temp;
    int m_lock = -1; // the temporary file, open and locked while the run lives
    bool m_committed = false;
};

// The name of a write failure a user can act on (no space, no permission, read-only file
// system, I/O error), or empty for other errno values.
QString writeErrorName(int errnoValue);

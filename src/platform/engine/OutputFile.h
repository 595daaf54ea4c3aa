#pragma once
#include <QString>

// The file a run writes: a hidden temporary name beside the destination, the permissions
// any new file of this user gets, a check that it reads back, and a rename that replaces
// the destination in one step. A file never committed is deleted with this object.
class OutputFile {
public:
    explicit OutputFile(QString destination) : m_destination(std::move(destination)) {}
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    bool create(QString &error);
    const QString &path() const { return m_temp; }
    // The written file opens and holds exactly the kinds of stream the run wrote.
    bool verify(bool video, bool audio, QString &error) const;
    bool commit(QString &error);
    bool committed() const { return m_committed; }

    // The temporary files that runs into this destination left behind when their process
    // was killed before it could delete them.
    static QStringList leftovers(const QString &destination);

private:
    QString m_destination, m_temp;
    bool m_committed = false;
};

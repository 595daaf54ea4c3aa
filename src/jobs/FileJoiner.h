#pragma once
#include <QObject>
#include "support/Worker.h"
#include <QStringList>

// Concatenates files byte by byte, chunk after chunk, into one destination. The copying
// runs on a worker thread so the window stays responsive and "Abort" is read between
// chunks; the events arrive on the thread that owns the object. Sizes are 64-bit, so
// files of any size join. The destination appears under its name only when the whole
// copy succeeded: a failed or aborted copy leaves no partial file behind.
class FileJoiner : public QObject {
    Q_OBJECT
public:
    explicit FileJoiner(QObject *parent = nullptr);
    // Stops a copy still running and waits for its thread.
    ~FileJoiner() override;

    // Empties the list; the key is not read.
    int Init(const QString &key);
    int FilesAdd(const QString &fileName);
    int FilesCounter() const { return int(m_files.size()); }

    int BufferSize = 0;      // bytes per chunk; 0 or less: not set (8192 is used)
    QString DestinationFile;

    // 0 when the copy started; -1 no destination, -2 nothing to join, -4 the destination
    // cannot be created. A source that cannot be opened (-5) or a failed read or write is
    // reported by Error afterwards, without Done.
    int JoinFiles();
    // One file the same way, with ProgressFileCopy: 0 started, -1 an empty path, -4, -5.
    int CopyFile(const QString &source, const QString &destination);
    void Abort();
    bool isBusy() const { return m_running; }

    static constexpr int DefaultBufferSize = 8192;

signals:
    // Raised when the percent of a file changes and when the file is complete.
    void ProgressFileJoin(const QString &file, int fileIndex, int percent, qint64 position);
    void ProgressFileCopy(const QString &file, int percent, qint64 position);
    void Done();
    void Aborted();
    void Error(int code, const QString &description);

private:
    struct Outcome {
        int number = 0;
        QString description;
        bool aborted = false;
    };
    int start(const QStringList &sources, const QString &destination, bool joining);
    Outcome copyAll(const QStringList &sources, const QString &destination, int bufferSize, bool joining,
                    std::stop_token stop);
    void finish(const Outcome &outcome);

    QStringList m_files;
    bool m_running = false; // from start until the outcome is delivered
    Worker m_worker{this};
};

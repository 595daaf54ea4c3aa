/*
 * Copies one file, or concatenates a list of files, into a destination. The inputs and the
 * destination are checked on the caller's thread, and the byte loop runs on a worker. Init and
 * FilesAdd fill m_files. JoinFiles and CopyFile check their arguments and both go through start,
 * which settles the chunk size, test-opens the destination, sets m_running and hands copyAll to
 * m_worker. copyAll reads every source in chunks into one QSaveFile and posts progress events; its
 * Outcome is posted to finish, which clears m_running and emits Error, or Aborted then Done, or
 * Done alone.
 */
#include "jobs/FileJoiner.h"
#include <QFile>
#include <QSaveFile>
#include <cmath>
#include <memory>
#include <vector>

namespace {
// The file layer's own number of a failure; never 0, which means success here.
int failureNumber(const QFileDevice &file)
{
    // When the device reports NoError, as after a read that returned 0 before the expected size,
    // ReadError is used instead, so a failing Outcome never carries 0, which finish would read as
    // success.
    return file.error() != QFileDevice::NoError ? int(file.error()) : int(QFileDevice::ReadError);
}
}

FileJoiner::FileJoiner(QObject *parent) : QObject(parent) {}

FileJoiner::~FileJoiner() = default;

int FileJoiner::Init(const QString &)
{
    // Only the list is emptied; BufferSize and DestinationFile keep their values for the next job.
    m_files.clear();
    return 0;
}

int FileJoiner::FilesAdd(const QString &fileName)
{
    // Nothing is checked here: a path added twice is copied twice, and a missing file only shows
    // when copyAll cannot open it and reports -5.
    m_files << fileName;
    return 0;
}

void FileJoiner::Abort()
{
    // Only a request: copyAll sees it between chunks, cancels its QSaveFile, and finish then emits
    // Aborted followed by Done.
    m_worker.requestStop();
}

int FileJoiner::JoinFiles()
{
    if (DestinationFile.isEmpty()) {
        emit Error(-1, QStringLiteral("Destination file is not deaclered"));
        return -1;
    }
    if (m_files.isEmpty()) {
        emit Error(-2, QStringLiteral("Nothing to join"));
        return -2;
    }
    // joining set to true makes the progress events ProgressFileJoin, which carry the 1-based
    // index of the file.
    return start(m_files, DestinationFile, true);
}

int FileJoiner::CopyFile(const QString &source, const QString &destination)
{
    if (source.isEmpty() || destination.isEmpty()) {
        emit Error(-1, QStringLiteral("Destination file is not deaclered"));
        return -1;
    }
    return start({source}, destination, false);
}

int FileJoiner::start(const QStringList &sources, const QString &destination, bool joining)
{
    // A second job while one runs is refused with -1 and no signal.
    if (m_running)
        return -1;
    int bufferSize = BufferSize;
    // A zero or negative BufferSize is reported as Error -3 but does not stop the job: it goes on
    // with 8192-byte chunks and start can still return 0.
    if (bufferSize <= 0) {
        emit Error(-3, QStringLiteral("Buffer size has not set. Set to 8192"));
        bufferSize = DefaultBufferSize;
    }
    // The destination is tried here, so a folder that cannot take it is known at once.
    auto probe = std::make_unique<QSaveFile>(destination);
    if (!probe->open(QIODevice::WriteOnly)) {
        emit Error(-4, QStringLiteral("Cannot open detination file:") + QStringLiteral("-1"));
        return -4;
    }
    // Cancelling leaves nothing under the destination name. The probe is released before the
    // worker opens its own QSaveFile on the same path.
    probe->cancelWriting();
    probe.reset();

    // Cleared only in finish, so isBusy stays true until the outcome has been delivered.
    m_running = true;
    m_worker.start(
        [this, sources, destination, bufferSize, joining](std::stop_token stop) {
            const Outcome outcome = copyAll(sources, destination, bufferSize, joining, stop);
            // The outcome is posted rather than handled on the worker thread, so finish and the
            // signals it emits run where the object lives. The lambda holds its own copies of the
            // paths and the chunk size.
            m_worker.post([this, outcome] { finish(outcome); });
        },
        [this](const QString &what) { finish({int(QFileDevice::FatalError), what}); });
    return 0;
}

// Runs on the worker's thread; progress and the outcome are posted back.
FileJoiner::Outcome FileJoiner::copyAll(const QStringList &sources, const QString &destination, int bufferSize,
                                        bool joining, std::stop_token stop)
{
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return {-4, QStringLiteral("Cannot open detination file:") + QStringLiteral("-1")};
    // bufferSize is at least 1 here, because start replaced any smaller value; the one buffer
    // serves every source.
    std::vector<char> buffer(static_cast<size_t>(bufferSize));
    for (int i = 0; i < sources.size(); ++i) {
        const QString &path = sources.at(i);
        QFile in(path);
        // A source that fails to open ends the whole job. out is destroyed without commit, so the
        // destination keeps whatever it held before.
        if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return {-5, QStringLiteral("Cannot open source file:") + QStringLiteral("-1")};
        const qint64 size = in.size();
        qint64 copied = 0;
        int shownPercent = -1;
        // An empty source skips the loop and emits no progress. After a stop request, each later
        // source is still opened but nothing is read from it.
        while (copied < size && !stop.stop_requested()) {
            const qint64 wanted = qMin<qint64>(bufferSize, size - copied);
            const qint64 got = in.read(buffer.data(), wanted);
            // got is 0 when the file ended before the size taken at open, for example because it
            // shrank during the copy.
            if (got <= 0)
                return {failureNumber(in), QStringLiteral("Cannot read source file:") + path + QStringLiteral(": ") +
                                             (got < 0 ? in.errorString() : QStringLiteral("it ended early"))};
            if (out.write(buffer.data(), got) != got)
                return {failureNumber(out), QStringLiteral("Cannot write destination file:") + out.errorString()};
            copied += got;
            // Example: with a size of 1,000,000 and 8192-byte chunks, the first chunk gives
            // 0.8192, which rounds to 1. lround can reach 100 before the last chunk, so the copied
            // == size test below still forces the final event.
            const int percent = int(std::lround(double(copied) / double(size) * 100.0));
            // One event per visible step keeps a join of many gigabytes from flooding the
            // window with hundreds of thousands of events.
            if (percent != shownPercent || copied == size) {
                shownPercent = percent;
                if (joining)
                    m_worker.post([this, path, i, percent, copied] { emit ProgressFileJoin(path, i + 1, percent, copied); });
                else
                    m_worker.post([this, path, percent, copied] { emit ProgressFileCopy(path, percent, copied); });
            }
        }
    }
    // Tested after all the loops, so a stop that arrives after the last chunk still cancels: no
    // destination appears and finish reports Aborted.
    if (stop.stop_requested()) {
        out.cancelWriting();
        return {0, QString(), true};
    }
    // Only commit puts the written data under the destination name.
    if (!out.commit())
        return {failureNumber(out), QStringLiteral("Cannot write destination file:") + out.errorString()};
    return {};
}

void FileJoiner::finish(const Outcome &outcome)
{
    m_running = false;
    // A failure emits Error alone, with neither Aborted nor Done.
    if (outcome.number != 0) {
        emit Error(outcome.number, outcome.description);
        return;
    }
    // An aborted run emits Done as well, after Aborted, so a listener that waits only for Done is
    // released either way.
    if (outcome.aborted)
        emit Aborted();
    emit Done();
}

/*
 * Turns folder events and periodic rescans into a queue of files and converts them one at a time
 * with a single-row BatchJob. start checks the setup, loads the journal into WatchRules and
 * connects FolderEvents; its events update the rules and re-arm the single-shot check timer, while
 * the 30-second rescan timer, new subfolders and overflows call rescan. check moves ready files
 * into m_ready, and convertNext opens the next one in the engine and starts its job. Each ending
 * goes through end to the rules and fileEnded, and onJobFinished frees the job before taking the
 * next file. stop drops the event source, returns queued files to the rules and aborts the job;
 * stopped comes from convertNext once nothing is left.
 */
#include "jobs/FolderWatcher.h"
#include "platform/engine/VideoEngine.h"
#include "platform/system/FolderEvents.h"
#include <QElapsedTimer>
#include <QFileInfo>

// Text after a converted file follows a comma, while the other endings use a colon. Without a
// destination the arrow part is left out.
QString WatchEndingLine(const QString &name, const QString &destination, WatchEnding ending, const QString &text)
{
    const QString more = text.isEmpty() ? QString() : QStringLiteral(": ") + text;
    QString how;
    switch (ending) {
    case WatchEnding::Converted: how = QStringLiteral("done") + (text.isEmpty() ? QString() : QStringLiteral(", ") + text); break;
    case WatchEnding::Skipped: how = QStringLiteral("skipped") + more; break;
    case WatchEnding::Failed: how = QStringLiteral("failed") + more; break;
    case WatchEnding::Refused: how = QStringLiteral("refused") + more; break;
    }
    return destination.isEmpty() ? QStringLiteral("%1 ... %2").arg(name, how)
                                 : QStringLiteral("%1 -> %2 ... %3").arg(name, destination, how);
}

FolderWatcher::FolderWatcher(VideoEngine &engine, WatchFiles &files, QObject *parent)
    : QObject(parent), m_engine(engine), m_files(files)
{
    // The check timer is single-shot and re-armed by scheduleCheck with the delay WatchRules asks
    // for, so it runs only while some file is waiting to settle.
    m_checkTimer.setSingleShot(true);
    connect(&m_checkTimer, &QTimer::timeout, this, &FolderWatcher::check);
    m_rescanTimer.setInterval(RescanMs);
    connect(&m_rescanTimer, &QTimer::timeout, this, &FolderWatcher::rescan);
}

FolderWatcher::~FolderWatcher()
{
    // A job still in work goes first: its engine's last events must find it whole.
    if (m_job && m_job->isRunning())
        m_job->stopNow();
    m_job.reset();
}

QString FolderWatcher::journalPath() const
{
    return m_journal ? m_journal->path() : QString();
}

bool FolderWatcher::start(const FolderWatchSetup &setup, QString *error)
{
    // A start while running returns false without writing to error.
    if (m_running)
        return false;
    // m_setup is replaced before the checks below, so a failed start still leaves the new setup
    // stored.
    m_setup = setup;
    // error must not be null: every failure below writes through it.
    if (const QString problem = setup.Watch.problem(); !problem.isEmpty()) {
        *error = problem;
        return false;
    }
    if (!QFileInfo(setup.Watch.folder).isDir()) {
        *error = QStringLiteral("the folder %1 does not exist").arg(setup.Watch.folder);
        return false;
    }
    // The destination is made first because the journal lives inside it.
    if (!m_files.makeFolder(setup.Watch.destination)) {
        *error = QStringLiteral("The path: ") + setup.Watch.destination + QStringLiteral(" cannot be created.");
        return false;
    }
    m_journal = std::make_unique<WatchJournal>(setup.Watch.destination + WatchJournal::fileName());
    QString why;
    if (!m_journal->load(&why)) {
        *error = QStringLiteral("cannot read the watch journal %1: %2").arg(m_journal->path(), why);
        return false;
    }
    // The rules get a monotonic clock in milliseconds that starts on its first read. The timer
    // sits behind a shared pointer, so every copy of the function reads the same start.
    m_rules = std::make_unique<WatchRules>(setup.Watch, m_files, *m_journal, [steady = std::make_shared<QElapsedTimer>()] {
        if (!steady->isValid())
            steady->start();
        return steady->elapsed();
    });
    // A FolderEvents left by an earlier start is deleted, and its connections with it, before a
    // new one is made.
    delete m_events;
    m_events = new FolderEvents(this);
    if (!m_events->watch(setup.Watch.folder, setup.Watch.recursive, &why)) {
        *error = QStringLiteral("cannot watch %1: %2").arg(setup.Watch.folder, why);
        return false;
    }
    // Writing only records activity. completed and appeared can make a file ready, so those two
    // also re-arm the check.
    connect(m_events, &FolderEvents::writing, this, [this](const QString &path) { m_rules->writing(path); });
    connect(m_events, &FolderEvents::completed, this, [this](const QString &path) {
        m_rules->completed(path);
        scheduleCheck();
    });
    connect(m_events, &FolderEvents::appeared, this, [this](const QString &path) {
        m_rules->appeared(path);
        scheduleCheck();
    });
    connect(m_events, &FolderEvents::folderAdded, this, &FolderWatcher::rescan);
    connect(m_events, &FolderEvents::overflowed, this, &FolderWatcher::rescan);
    m_running = true;
    m_stopping = false;
    m_rescanTimer.start();
    // The first rescan runs now, so files already in the folder are taken without waiting
    // RescanMs.
    rescan();
    return true;
}

void FolderWatcher::rescan()
{
    m_rules->rescan();
    scheduleCheck();
}

void FolderWatcher::scheduleCheck()
{
    // Once stopping, the check timer is never re-armed.
    if (m_stopping)
        return;
    // A negative wait means no file is pending. Otherwise the timer is restarted only when it
    // would fire later than needed, and never for more than RescanMs. Example: with 20000 ms
    // remaining and a wait of 5000, it restarts at 5000; with 3000 remaining, it is left alone.
    const qint64 wait = m_rules->nextCheckIn();
    if (wait < 0)
        m_checkTimer.stop();
    else if (!m_checkTimer.isActive() || m_checkTimer.remainingTime() > wait)
        m_checkTimer.start(int(qMin<qint64>(wait, RescanMs)));
}

void FolderWatcher::check()
{
    if (m_stopping)
        return;
    // Ready files wait in m_ready until no job runs; scheduleCheck then arms the timer for the
    // files still settling.
    m_ready << m_rules->takeReady();
    scheduleCheck();
    convertNext();
}

void FolderWatcher::convertNext()
{
    // Files the engine refuses, or whose output folder cannot be made, are ended inside the loop
    // and the next one is tried. A started job returns at once, so at most one job exists.
    while (!m_stopping && !m_job && !m_ready.isEmpty()) {
        const QString path = m_ready.takeFirst();
        if (m_engine.openSource(path) != 0) {
            const QString why = m_engine.sourceInfo().ErrorText;
            end(path, QString(), WatchEnding::Refused,
                why.isEmpty() ? QStringLiteral("not a media file this program can read") : why);
            continue;
        }
        const QString folder = m_rules->outputFolder(path);
        if (!m_files.makeFolder(folder)) {
            end(path, QString(), WatchEnding::Failed, QStringLiteral("The path: ") + folder + QStringLiteral(" cannot be created."));
            continue;
        }
        // onItemEnded gets no source path from the job, so the file in work is kept here.
        m_current = path;
        // The row list must outlive the job, which is given a reference to it; both are freed
        // together in onJobFinished.
        m_rows = std::make_unique<ItemRowList>(
            QVector<ItemRow>{NewItemRow(path, QFileInfo(path).size(), m_engine.sourceInfo().facts, m_setup.Tags)});
        m_job = std::make_unique<BatchJob>(m_engine, *m_rows);
        connect(m_job.get(), &BatchJob::logLine, this, &FolderWatcher::logLine);
        connect(m_job.get(), &BatchJob::itemEnded, this,
                [this](int, const QString &destination, BatchJob::ItemEnding ending, const QString &failure) {
                    onItemEnded(destination, ending, failure);
                });
        // The job is let go once it has returned from its own signal.
        connect(m_job.get(), &BatchJob::finished, this, &FolderWatcher::onJobFinished, Qt::QueuedConnection);
        BatchJobSetup setup;
        setup.DestinationFolder = folder;
        setup.ScenarioName = m_setup.ScenarioName;
        setup.Settings = m_setup.Settings;
        // A watcher is never there to answer: a file already at the destination stays.
        setup.Overwrite = OverwriteRule::Skip;
        setup.SideBySide = 1;
        emit fileStarted(path);
        m_job->start(setup);
        return;
    }
    // Reached once stop has set m_stopping and no job is left, either through the call stop queues
    // or through onJobFinished after the aborted job. Clearing m_running keeps stopped from being
    // emitted twice.
    if (m_stopping && !m_job && m_running) {
        m_running = false;
        emit stopped();
    }
}

void FolderWatcher::onItemEnded(const QString &destination, BatchJob::ItemEnding ending, const QString &failure)
{
    const QString path = m_current;
    switch (ending) {
    case BatchJob::ItemEnding::Converted: end(path, destination, WatchEnding::Converted, failure); break;
    case BatchJob::ItemEnding::Skipped:
        end(path, destination, WatchEnding::Skipped, QStringLiteral("the file exists"));
        break;
    case BatchJob::ItemEnding::Failed: end(path, QString(), WatchEnding::Failed, failure); break;
    // An aborted item is not ended: release hands the file back to the rules so a later start
    // takes it again, and no fileEnded is emitted.
    case BatchJob::ItemEnding::Aborted: m_rules->release(path); break;
    }
}

void FolderWatcher::onJobFinished()
{
    // Runs queued, after the job has returned from finished. convertNext then starts the next
    // file, or emits stopped when stopping.
    m_job.reset();
    m_rows.reset();
    m_current.clear();
    convertNext();
}

void FolderWatcher::end(const QString &path, const QString &destination, WatchEnding ending, const QString &text)
{
    QString error;
    // The rules record the ending and may return a note. A journal problem comes back in error and
    // is reported apart from the ending.
    const QString done = m_rules->finish(path, ending, &error);
    if (!error.isEmpty())
        emit problem(QFileInfo(path).fileName() + QStringLiteral(": ") + error);
    // The reason and the note are joined as "reason; note", and either may be missing.
    QStringList told;
    if (!text.isEmpty())
        told << text;
    if (!done.isEmpty())
        told << done;
    emit fileEnded(path, destination, ending, told.join(QStringLiteral("; ")));
}

void FolderWatcher::stop()
{
    if (!m_running || m_stopping)
        return;
    // Timers and the event source go first so no new file is queued. Then the queued files are
    // released, and only then is the job aborted. With no job, convertNext is queued, so stopped
    // arrives after stop has returned.
    m_stopping = true;
    m_checkTimer.stop();
    m_rescanTimer.stop();
    delete m_events;
    m_events = nullptr;
    for (const QString &path : std::as_const(m_ready))
        m_rules->release(path);
    m_ready.clear();
    if (m_job)
        m_job->abort();
    else
        QMetaObject::invokeMethod(this, &FolderWatcher::convertNext, Qt::QueuedConnection);
}

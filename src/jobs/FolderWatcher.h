#pragma once
#include "items/AddFiles.h"
#include "jobs/BatchJob.h"
#include "jobs/JobRows.h"
#include "jobs/WatchRules.h"
#include "scenarios/Scenario.h"
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <memory>

class FolderEvents;
class VideoEngine;

// How a taken file ended, in a line: "sub/clip.avi -> /out/sub/clip.mp4 ... done, moved to
// the trash", "notes.txt ... refused: not a media file this program can read".
QString WatchEndingLine(const QString &name, const QString &destination, WatchEnding ending, const QString &text);

// A watch, complete.
struct FolderWatchSetup {
    WatchSettings Watch;
    QString ScenarioName;
    Scenario Settings;
    ItemTags Tags; // of the rows made for the files taken
};

// Converts every complete file that is in or comes into a folder, once: the kernel's
// events and a look at the folder every RescanMs say what came, WatchRules decides when a
// file is ready, and one batch job a file converts it into the destination's mirror of its
// subfolder. Between files nothing runs: no timer ticks unless a file waits to settle.
class FolderWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int RescanMs = 30000;

    // Neither engine nor files is owned; both must outlive the watcher.
    FolderWatcher(VideoEngine &engine, WatchFiles &files, QObject *parent = nullptr);
    ~FolderWatcher() override;

    // Reads the journal, starts following the folder and takes what is there already.
    // False with the reason in error; nothing has started then.
    bool start(const FolderWatchSetup &setup, QString *error);
    // Stops following the folder and aborts the conversion in work (its temporary file
    // goes; the file is taken again next time); stopped() follows once all is still.
    void stop();
    bool isRunning() const { return m_running; }
    // The file being converted, empty when none.
    QString current() const { return m_current; }
    // The journal's file.
    QString journalPath() const;

signals:
    // A file taken has ended: the output it went to (empty when none), and what to tell:
    // the reason of a failure or refusal, the then-action's result, a warning.
    void fileEnded(const QString &source, const QString &destination, WatchEnding ending, const QString &text);
    // A file is being converted.
    void fileStarted(const QString &source);
    // Something went wrong beside a file's ending (the journal, the then-action).
    void problem(const QString &text);
    // The job's log lines.
    void logLine(const QString &text);
    void stopped();

private:
    void check();
    void scheduleCheck();
    void rescan();
    void convertNext();
    void onItemEnded(const QString &destination, BatchJob::ItemEnding ending, const QString &failure);
    void onJobFinished();
    void end(const QString &path, const QString &destination, WatchEnding ending, const QString &text);

    VideoEngine &m_engine;
    WatchFiles &m_files;
    FolderWatchSetup m_setup;
    std::unique_ptr<WatchJournal> m_journal;
    std::unique_ptr<WatchRules> m_rules;
    FolderEvents *m_events = nullptr;
    QTimer m_checkTimer, m_rescanTimer;
    QStringList m_ready;
    std::unique_ptr<ItemRowList> m_rows;
    std::unique_ptr<BatchJob> m_job;
    QString m_current;
    bool m_running = false, m_stopping = false;
};

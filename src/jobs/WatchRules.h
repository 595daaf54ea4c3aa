#pragma once
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// A file as the watcher compares it between two looks: a file whose size or modification
// time moved is still being written, or is another version of one done before.
struct FileStamp {
    qint64 size = -1;
    qint64 modified = 0; // milliseconds since the epoch
    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};

// What the watcher needs of the file system, so its rules run in tests on a made-up folder.
class WatchFiles {
public:
    virtual ~WatchFiles() = default;
    // The regular files in folder, and in its subfolders when recursive; absolute paths.
    virtual QStringList list(const QString &folder, bool recursive) const = 0;
    // Nothing when the path is not a regular file (gone, a folder).
    virtual std::optional<FileStamp> stamp(const QString &path) const = 0;
    // Moves a file to a name that is free; false with the system's reason in error.
    virtual bool move(const QString &from, const QString &to, QString *error) = 0;
    // Into the desktop's trash; false with the reason in error.
    virtual bool trash(const QString &path, QString *error) = 0;
    // Makes a folder and those above it.
    virtual bool makeFolder(const QString &path) = 0;
};

// The real file system.
class DiskWatchFiles final : public WatchFiles {
public:
    QStringList list(const QString &folder, bool recursive) const override;
    std::optional<FileStamp> stamp(const QString &path) const override;
    bool move(const QString &from, const QString &to, QString *error) override;
    bool trash(const QString &path, QString *error) override;
    bool makeFolder(const QString &path) override;
};

// What happens to a source once its output is written and checked.
enum class WatchThen { Keep, Move, Trash };

struct WatchSettings {
    QString folder;      // the watched folder, absolute, ends in "/"
    QString destination; // where outputs go, subfolders mirrored; absolute, ends in "/"
    bool recursive = false;
    WatchThen then = WatchThen::Keep;
    QString moveTo; // with WatchThen::Move: absolute, ends in "/"

    // Why these settings cannot be watched, or empty: a destination or move folder that is
    // the watched folder itself would feed the watcher its own outputs.
    QString problem() const;
};

// How a file taken by the watcher ended; every ending but a stop is kept in the journal, so
// the file is not taken again until it changes.
enum class WatchEnding { Converted, Skipped, Failed, Refused };

// What a watcher has done, one line a file, kept across restarts: the file's path, size
// and modification time, and how it ended. A file comes again only as another version
// (another size or time). Rewritten whole after every change, so a kill leaves the old or
// the new list, never a mix.
class WatchJournal {
public:
    explicit WatchJournal(QString path);
    // The file name in the destination folder.
    static QString fileName();

    // Reads the file; false with the reason when it exists and cannot be read.
    bool load(QString *error = nullptr);
    bool contains(const QString &path, const FileStamp &stamp) const;
    // Records the ending; false when the file could not be written (the record is kept in
    // memory: the file is not taken again while this watcher runs).
    bool record(const QString &path, const FileStamp &stamp, WatchEnding ending, QString *error = nullptr);
    const QString &path() const { return m_path; }

private:
    struct Entry {
        FileStamp stamp;
        WatchEnding ending;
    };
    QString m_path;
    QHash<QString, Entry> m_entries;
    QStringList m_order; // the paths in the order they were first recorded
};

// When a file in a watched folder is complete and is to be converted, where its output goes
// and what becomes of it after. Events and looks at the folder come in; the files ready to
// convert come out. A file is ready when no writer holds it open (it was closed after
// writing, moved in, or found by a look) and its size and modification time have not moved
// for SettleMs.
class WatchRules {
public:
    static constexpr qint64 SettleMs = 2000;

    // The clock gives monotonic milliseconds. Neither files nor journal is owned.
    WatchRules(WatchSettings settings, WatchFiles &files, WatchJournal &journal, std::function<qint64()> clock);

    // Names a watcher never takes: hidden ones and unfinished downloads (".part",
    // ".crdownload", ".!qB").
    static bool isIgnoredName(const QString &fileName);
    // A path the watcher never takes: an ignored name, a hidden folder on the way, a
    // subfolder when not recursive, or what lies in the destination or move folder.
    bool isIgnored(const QString &path) const;

    // A writer has the file open and is writing it.
    void writing(const QString &path);
    // The file was closed after writing, or moved in.
    void completed(const QString &path);
    // A name came, with no writer known: created (its writes tell if one follows) or
    // linked in whole. A file already waiting keeps what is known of it.
    void appeared(const QString &path);
    // Looks at the whole folder: what events missed, and what was there at the start.
    void rescan();
    // The files that have settled, each taken once until it ends.
    QStringList takeReady();
    // Milliseconds until a file may have settled; -1 when none waits for time.
    qint64 nextCheckIn() const;
    // Whether anything waits: a writer to close or a file to settle.
    bool hasCandidates() const { return !m_candidates.isEmpty(); }

    // The folder of a source's output: the destination with the source's subfolders.
    QString outputFolder(const QString &path) const;
    // Records how a taken file ended and, for a converted one, does the then-action. Returns
    // what that did ("moved to ...", "moved to the trash"), empty for none, or why it could
    // not (error set).
    QString finish(const QString &path, WatchEnding ending, QString *error);
    // A taken file that was not finished (the watcher stopped): it comes again.
    void release(const QString &path);

private:
    struct Candidate {
        FileStamp stamp;
        qint64 since = 0; // when the stamp was last seen to move
        bool writing = false;
    };
    QString relativePath(const QString &path) const;
    void consider(const QString &path, bool writing);

    WatchSettings m_settings;
    WatchFiles &m_files;
    WatchJournal &m_journal;
    std::function<qint64()> m_clock;
    QHash<QString, Candidate> m_candidates;
    QHash<QString, FileStamp> m_taken; // in work, with the stamp they were taken with
};

/*
 * Keeps a record of a job that survives a crash, in a jobs folder under the home path. A JSON
 * state file is written whole, a progress file holds one JSON line per change appended since, a
 * lock file is held with flock while the process lives, and a work folder holds one segment folder
 * per row. begin creates a new journal under a unique name and locks it. interrupted and takeOver
 * find and claim journals whose lock no process holds. write replaces the state and drops the
 * progress file, while the mark methods append to it. read merges the two back into a
 * JobJournalState, and AskToResumeJob and discard choose between resuming and removing.
 */
#include "jobs/JobJournal.h"
#include "items/ItemsListFile.h"
#include "support/OutputFile.h"
#include "settings/AppPaths.h"
#include "support/TextHelpers.h"
#include "support/Prompt.h"
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
// read rejects any state whose format field differs from this tag.
const QString kFormat = QStringLiteral("tarvelo job journal 1");

// These names are stored under "existing" and mapped back by overwriteRule, so each must stay
// distinct.
QString overwriteName(OverwriteRule rule)
{
    switch (rule) {
    case OverwriteRule::Ask: return QStringLiteral("ask");
    case OverwriteRule::Overwrite: return QStringLiteral("overwrite");
    case OverwriteRule::Skip: return QStringLiteral("skip");
    }
    // A value outside the three cases gets an empty name, which overwriteRule cannot map back, so
    // read would call that journal damaged.
    return QString();
}

QString kindName(JobJournalState::Kind kind)
{
    switch (kind) {
    case JobJournalState::Kind::Convert: return QStringLiteral("convert");
    case JobJournalState::Kind::Join: return QStringLiteral("join");
    case JobJournalState::Kind::Cd: return QStringLiteral("cd");
    }
    // An empty name is read back as Convert by journalKind.
    return QString();
}

std::optional<JobJournalState::Kind> journalKind(const QString &name)
{
    // Journals written before jobs had kinds are converts.
    if (name.isEmpty())
        return JobJournalState::Kind::Convert;
    // Any other name yields nullopt, which read treats as a damaged journal.
    for (auto kind : {JobJournalState::Kind::Convert, JobJournalState::Kind::Join, JobJournalState::Kind::Cd})
        if (kindName(kind) == name)
            return kind;
    return std::nullopt;
}

std::optional<OverwriteRule> overwriteRule(const QString &name)
{
    for (OverwriteRule rule : {OverwriteRule::Ask, OverwriteRule::Overwrite, OverwriteRule::Skip})
        if (overwriteName(rule) == name)
            return rule;
    return std::nullopt;
}
}

int JobJournalState::doneCount() const
{
    return int(Done.count(true));
}

int JobJournalState::firstRowNotDone() const
{
    // Rows are 1-based: Done {true, false, true} gives 2, and when every row is done the result is
    // size + 1, one past the last row.
    const int index = int(Done.indexOf(false));
    return index < 0 ? int(Done.size()) + 1 : index + 1;
}

namespace {
const QString kJournalSuffix = QStringLiteral(".journal");

// Siblings share the journal's stem, so x.journal gives x.lock. The last eight characters are cut
// without a check, so the path must end in .journal.
QString lockPathOf(const QString &journal)
{
    return journal.chopped(kJournalSuffix.size()) + QStringLiteral(".lock");
}

QString progressPathOf(const QString &journal)
{
    return journal.chopped(kJournalSuffix.size()) + QStringLiteral(".progress");
}

QString workPathOf(const QString &journal)
{
    return journal.chopped(kJournalSuffix.size()) + QStringLiteral(".work");
}

QString jobsFolder(const QString &home)
{
    return WithSlash(home) + QStringLiteral("jobs/");
}
}

JobJournal::JobJournal(const QString &path) : m_path(path) {}

JobJournal::~JobJournal()
{
    // Only an object that took the lock owns the lock file, so a probe that failed to lock leaves
    // another process's files alone.
    if (m_lock < 0)
        return;
    // A job that never wrote its journal (it did not start) leaves nothing behind.
    if (!exists())
        QFile::remove(lockPathOf(m_path));
    ::close(m_lock);
}

bool JobJournal::lock()
{
    // Locking again through the same object is a no-op.
    if (m_lock >= 0)
        return true;
    // The lock file is made if needed and open only to its owner. O_CLOEXEC keeps child processes
    // from inheriting the descriptor, and with it the lock.
    const int fd = ::open(QFile::encodeName(lockPathOf(m_path)).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The lock goes with the process however it ends; that is how a killed job is told
    // from one still running.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        // The descriptor is closed on failure, so m_lock stays -1 and the destructor touches
        // nothing.
        return false;
    }
    m_lock = fd;
    return true;
}

std::unique_ptr<JobJournal> JobJournal::begin(const QString &home, QString *error)
{
    const QString folder = jobsFolder(home);
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("cannot make the folder %1").arg(folder);
        return nullptr;
    }
    // Named by the moment it starts, so that names sort oldest first; the process number
    // keeps two jobs of one moment apart.
    const QString stem = folder + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) +
                         QStringLiteral("-%1").arg(QCoreApplication::applicationPid());
    QString path = stem + kJournalSuffix;
    // A name already taken, by a journal or by a lock file alone, gets -2, -3 and so on before the
    // suffix.
    for (int n = 2; QFileInfo::exists(path) || QFileInfo::exists(lockPathOf(path)); ++n)
        path = stem + QStringLiteral("-%1").arg(n) + kJournalSuffix;
    auto journal = std::make_unique<JobJournal>(path);
    // Locking straight away keeps interrupted and othersOutputs in any process from taking the new
    // journal for an abandoned one.
    if (!journal->lock()) {
        if (error)
            *error = QStringLiteral("cannot lock the job journal %1").arg(path);
        return nullptr;
    }
    return journal;
}

QStringList JobJournal::interrupted(const QString &home)
{
    QStringList found;
    const QDir folder(jobsFolder(home));
    // Sorted by name, which is oldest first given how begin names journals.
    for (const QString &name : folder.entryList({QStringLiteral("*") + kJournalSuffix}, QDir::Files, QDir::Name)) {
        JobJournal probe(folder.filePath(name));
        // A journal whose lock can be taken belongs to no live process. A journal this process
        // holds fails too, because flock conflicts between separate opens. The probe's destructor
        // drops the lock again, so listing claims nothing.
        if (probe.lock())
            found << probe.path();
    }
    return found;
}

std::unique_ptr<JobJournal> JobJournal::takeOver(const QString &path)
{
    auto journal = std::make_unique<JobJournal>(path);
    // A path whose journal file is gone is not locked at all. A failed lock leaves the returned
    // pointer null and the files untouched.
    if (!journal->exists() || !journal->lock())
        return nullptr;
    return journal;
}

QStringList JobJournal::othersOutputs() const
{
    QStringList outputs;
    const QDir folder = QFileInfo(m_path).dir();
    for (const QString &name : folder.entryList({QStringLiteral("*") + kJournalSuffix}, QDir::Files)) {
        JobJournal other(folder.filePath(name));
        // A journal that can be locked here is either this job's own or an abandoned one; only
        // jobs running now keep their claimed outputs.
        if (other.path() == m_path || other.lock())
            continue; // this job's own, or an interrupted one's
        // A journal that cannot be read adds nothing.
        if (const std::optional<JobJournalState> state = other.read())
            outputs += state->Destinations;
    }
    return outputs;
}

QString JobJournal::id() const
{
    return QFileInfo(m_path).fileName().chopped(kJournalSuffix.size());
}

void JobJournal::remove() const
{
    // The lock file goes even while this object still holds its descriptor; the destructor then
    // finds no journal and only closes it.
    QFile::remove(m_path);
    QFile::remove(progressPathOf(m_path));
    QDir(workPathOf(m_path)).removeRecursively();
    QFile::remove(lockPathOf(m_path));
}

QString JobJournal::segmentFolder(int row) const
{
    // For example, row 3 of x.journal gets x.work/row-3.
    return workPathOf(m_path) + QStringLiteral("/row-%1").arg(row);
}

void JobJournal::removeSegments(int row) const
{
    QDir(segmentFolder(row)).removeRecursively();
}

bool JobJournal::exists() const
{
    return QFileInfo::exists(m_path);
}

bool JobJournal::write(const JobJournalState &state) const
{
    // Done is stored as the 1-based numbers of its true rows: {false, true, true} becomes [2, 3].
    QJsonArray done;
    for (int i = 0; i < state.Done.size(); ++i)
        if (state.Done[i])
            done.append(i + 1);
    QJsonArray inWork;
    for (auto row = state.InWork.cbegin(); row != state.InWork.cend(); ++row)
        inWork.append(QJsonObject{{QStringLiteral("row"), row.key()}, {QStringLiteral("file"), row.value()}});
    QJsonArray segments;
    for (auto row = state.SegmentsDone.cbegin(); row != state.SegmentsDone.cend(); ++row) {
        QJsonArray done;
        for (int segment : row.value())
            done.append(segment);
        segments.append(QJsonObject{{QStringLiteral("row"), row.key()}, {QStringLiteral("done"), done}});
    }
    const QJsonObject object{
        {QStringLiteral("format"), kFormat},
        {QStringLiteral("segments"), segments},
        {QStringLiteral("scenario"), state.ScenarioName},
        {QStringLiteral("destination"), state.DestinationFolder},
        {QStringLiteral("existing"), overwriteName(state.Overwrite)},
        {QStringLiteral("rows"), ItemsListText(state.Rows)},
        {QStringLiteral("done"), done},
        {QStringLiteral("inWork"), inWork},
        {QStringLiteral("destinations"), QJsonArray::fromStringList(state.Destinations)},
        {QStringLiteral("kind"), kindName(state.JobKind)},
        {QStringLiteral("bridge"), state.BridgeScenario},
        {QStringLiteral("joined"), state.JoinedFile},
        {QStringLiteral("drive"), state.Drive},
        {QStringLiteral("speed"), state.Speed},
    };
    // If writing fails, the progress file is kept, so read still applies its lines on top of the
    // old state.
    if (!writeFileAtomically(m_path, QJsonDocument(object).toJson(QJsonDocument::Compact)))
        return false;
    // The state just written holds every change appended before it; a progress file left
    // by a crash between the two holds only changes the state already has.
    QFile::remove(progressPathOf(m_path));
    return true;
}

bool JobJournal::markInWork(int row, const QString &file) const
{
    // Not flushed: a run's temporary file is found and swept in its folder even when the
    // line is lost.
    return append(QJsonObject{{QStringLiteral("inWork"), row}, {QStringLiteral("file"), file}}, false);
}

bool JobJournal::markDone(int row) const
{
    // Flushed with fdatasync, so a row recorded as done is still done after a crash.
    return append(QJsonObject{{QStringLiteral("done"), row}}, true);
}

bool JobJournal::markSegmentDone(int row, int segment) const
{
    return append(QJsonObject{{QStringLiteral("segmentOf"), row}, {QStringLiteral("segment"), segment}}, true);
}

bool JobJournal::append(const QJsonObject &change, bool flush) const
{
    // One compact object per line; read stops at the first line that does not parse to an object.
    const QByteArray line = QJsonDocument(change).toJson(QJsonDocument::Compact) + '\n';
    // O_APPEND puts every write at the end of the file, after any lines already there.
    const int fd = ::open(QFile::encodeName(progressPathOf(m_path)).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // A short write or a failed sync gives false, and the descriptor is closed either way.
    const bool written = ::write(fd, line.constData(), size_t(line.size())) == line.size() && (!flush || ::fdatasync(fd) == 0);
    return ::close(fd) == 0 && written;
}

std::optional<JobJournalState> JobJournal::read(QString *error) const
{
    const auto fail = [error](const QString &why) -> std::optional<JobJournalState> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QFile file(m_path);
    if (!file.exists())
        return fail(QString());
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read the job journal %1").arg(m_path));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    const QJsonObject object = document.object();
    if (parseError.error != QJsonParseError::NoError || object.value(QStringLiteral("format")).toString() != kFormat)
        return fail(QStringLiteral("the job journal %1 is damaged").arg(m_path));

    JobJournalState state;
    state.ScenarioName = object.value(QStringLiteral("scenario")).toString();
    state.DestinationFolder = object.value(QStringLiteral("destination")).toString();
    const std::optional<OverwriteRule> rule = overwriteRule(object.value(QStringLiteral("existing")).toString());
    state.Rows = ParseItemsListText(object.value(QStringLiteral("rows")).toString()).rows;
    // Done always has one entry per row, so later indexing by row - 1 stays in range.
    state.Done = QVector<bool>(state.Rows.size(), false);
    bool doneValid = true;
    for (const QJsonValue &value : object.value(QStringLiteral("done")).toArray()) {
        const int row = value.toInt(0);
        // An out-of-range row does not stop the loop; the check at the end fails the whole read.
        if (row < 1 || row > state.Rows.size())
            doneValid = false;
        else
            state.Done[row - 1] = true;
    }
    // inWork must be present as an array, while a missing segments key just means no segments.
    bool inWorkValid = object.value(QStringLiteral("inWork")).isArray();
    for (const QJsonValue &value : object.value(QStringLiteral("inWork")).toArray()) {
        const int row = value.toObject().value(QStringLiteral("row")).toInt(0);
        if (row < 1 || row > state.Rows.size())
            inWorkValid = false;
        else
            state.InWork.insert(row, value.toObject().value(QStringLiteral("file")).toString());
    }
    for (const QJsonValue &value : object.value(QStringLiteral("segments")).toArray()) {
        const int row = value.toObject().value(QStringLiteral("row")).toInt(0);
        // A segment entry for a row out of range also makes the journal damaged.
        if (row < 1 || row > state.Rows.size()) {
            inWorkValid = false;
            continue;
        }
        // Segment numbers that are negative or not numbers are dropped without failing.
        for (const QJsonValue &segment : value.toObject().value(QStringLiteral("done")).toArray())
            if (segment.toInt(-1) >= 0)
                state.SegmentsDone[row] << segment.toInt();
    }
    for (const QJsonValue &value : object.value(QStringLiteral("destinations")).toArray())
        state.Destinations << value.toString();
    // A journal without its claimed names resumes with names claimed again.
    if (!state.Destinations.isEmpty() && state.Destinations.size() != state.Rows.size())
        return fail(QStringLiteral("the job journal %1 is damaged").arg(m_path));
    // The changes appended since, up to the first line a crash cut short.
    QFile progress(progressPathOf(m_path));
    if (progress.open(QIODevice::ReadOnly)) {
        // split leaves an empty piece after the last newline, and that parses to an empty object,
        // so the loop ends there too.
        for (const QByteArray &line : progress.readAll().split('\n')) {
            const QJsonObject change = QJsonDocument::fromJson(line).object();
            if (change.isEmpty())
                break;
            // Each line is decoded by which key it carries; a missing key reads as 0, or as -1 for
            // segment.
            const int done = change.value(QStringLiteral("done")).toInt(0);
            const int started = change.value(QStringLiteral("inWork")).toInt(0);
            const int segmentOf = change.value(QStringLiteral("segmentOf")).toInt(0);
            const int segment = change.value(QStringLiteral("segment")).toInt(-1);
            // Example: a line {"done":3} marks row 3 done and forgets its in-work file and
            // segments. An earlier inWork line for row 3 therefore leaves nothing behind.
            if (done >= 1 && done <= state.Rows.size()) {
                state.Done[done - 1] = true;
                state.InWork.remove(done);
                state.SegmentsDone.remove(done);
            } else if (segmentOf >= 1 && segmentOf <= state.Rows.size() && segment >= 0) {
                if (!state.SegmentsDone[segmentOf].contains(segment))
                    state.SegmentsDone[segmentOf] << segment;
            } else if (started >= 1 && started <= state.Rows.size()) {
                // A later inWork line for the same row replaces the file recorded before.
                state.InWork.insert(started, change.value(QStringLiteral("file")).toString());
            } else {
                // A line naming no row in range marks the journal damaged.
                inWorkValid = false;
            }
        }
    }
    const std::optional<JobJournalState::Kind> kind = journalKind(object.value(QStringLiteral("kind")).toString());
    state.BridgeScenario = object.value(QStringLiteral("bridge")).toString();
    state.JoinedFile = object.value(QStringLiteral("joined")).toString();
    state.Drive = object.value(QStringLiteral("drive")).toString();
    state.Speed = object.value(QStringLiteral("speed")).toInt();
    // A join journal must also name its bridge scenario and its joined file.
    if (!kind || (*kind == JobJournalState::Kind::Join && (state.BridgeScenario.isEmpty() || state.JoinedFile.isEmpty())))
        return fail(QStringLiteral("the job journal %1 is damaged").arg(m_path));
    state.JobKind = *kind;
    // Every kind needs rows and a destination folder; only Cd may go without a scenario name.
    if (!rule || !doneValid || !inWorkValid || state.Rows.isEmpty() ||
        (state.ScenarioName.isEmpty() && state.JobKind != JobJournalState::Kind::Cd) ||
        state.DestinationFolder.isEmpty())
        return fail(QStringLiteral("the job journal %1 is damaged").arg(m_path));
    state.Overwrite = *rule;
    return state;
}

// Rows marked done are skipped even when an in-work entry remains, as happens when the state file
// lists a row in both. For each other row with a recorded file, removeStale is called on
// FolderOfPath of that file.
void RemoveIncompleteOutput(const JobJournalState &state)
{
    // The destination itself is never incomplete: a run writes a temporary file beside it and
    // renames it at the end, so a file there is the one that was there before, or the
    // finished one. The temporary file of the killed run is no longer locked by it.
    for (auto row = state.InWork.cbegin(); row != state.InWork.cend(); ++row)
        if (!state.Done[row.key() - 1] && !row.value().isEmpty())
            OutputFile::removeStale(FolderOfPath(row.value()));
}

void JobJournal::discard() const
{
    // A journal that cannot be read is removed without any output swept, since its rows are
    // unknown.
    if (const std::optional<JobJournalState> state = read())
        RemoveIncompleteOutput(*state);
    remove();
}

std::optional<JobJournalState> AskToResumeJob(const JobJournal &journal)
{
    QString error;
    std::optional<JobJournalState> state = journal.read(&error);
    if (!state) {
        // An empty error means the journal file is gone, so nothing is shown. Any other failure is
        // shown with its first letter capitalized, and the journal is removed.
        if (!error.isEmpty()) {
            showMessage(error.left(1).toUpper() + error.mid(1) + QStringLiteral("; it is removed."));
            journal.remove();
        }
        return std::nullopt;
    }
    const QString question = QStringLiteral("Resume the interrupted job \"%1\" into %2 (%3 of %4 done)?")
                                 .arg(state->ScenarioName, state->DestinationFolder)
                                 .arg(state->doneCount())
                                 .arg(state->Rows.size());
    // Any answer but Yes discards the journal, its progress, its work folder and the stale output
    // of its rows.
    if (askQuestion(question, PromptButtons::YesNo) != PromptAnswer::Yes) {
        journal.discard();
        return std::nullopt;
    }
    // Swept before returning, so the resumed run starts its rows without temporary files left from
    // the killed run.
    RemoveIncompleteOutput(*state);
    return state;
}

#include "jobs/JobJournal.h"
#include "items/ItemsListFile.h"
#include "platform/engine/OutputFile.h"
#include "settings/AppPaths.h"
#include "support/TextHelpers.h"
#include "support/Prompt.h"
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {
const QString kFormat = QStringLiteral("tarvelo job journal 1");

QString overwriteName(OverwriteRule rule)
{
    switch (rule) {
    case OverwriteRule::Ask: return QStringLiteral("ask");
    case OverwriteRule::Overwrite: return QStringLiteral("overwrite");
    case OverwriteRule::Skip: return QStringLiteral("skip");
    }
    return QString();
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
    const int index = int(Done.indexOf(false));
    return index < 0 ? int(Done.size()) + 1 : index + 1;
}

JobJournal::JobJournal(const QString &path) : m_path(path) {}

QString JobJournal::defaultPath()
{
    return AppPaths::home() + QStringLiteral("job-journal.json");
}

bool JobJournal::exists() const
{
    return QFileInfo::exists(m_path);
}

bool JobJournal::write(const JobJournalState &state) const
{
    QJsonArray done;
    for (int i = 0; i < state.Done.size(); ++i)
        if (state.Done[i])
            done.append(i + 1);
    QJsonArray inWork;
    for (auto row = state.InWork.cbegin(); row != state.InWork.cend(); ++row)
        inWork.append(QJsonObject{{QStringLiteral("row"), row.key()}, {QStringLiteral("file"), row.value()}});
    const QJsonObject object{
        {QStringLiteral("format"), kFormat},
        {QStringLiteral("scenario"), state.ScenarioName},
        {QStringLiteral("destination"), state.DestinationFolder},
        {QStringLiteral("existing"), overwriteName(state.Overwrite)},
        {QStringLiteral("rows"), ItemsListText(state.Rows)},
        {QStringLiteral("done"), done},
        {QStringLiteral("inWork"), inWork},
    };
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
    return file.commit();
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
    state.Done = QVector<bool>(state.Rows.size(), false);
    bool doneValid = true;
    for (const QJsonValue &value : object.value(QStringLiteral("done")).toArray()) {
        const int row = value.toInt(0);
        if (row < 1 || row > state.Rows.size())
            doneValid = false;
        else
            state.Done[row - 1] = true;
    }
    bool inWorkValid = object.value(QStringLiteral("inWork")).isArray();
    for (const QJsonValue &value : object.value(QStringLiteral("inWork")).toArray()) {
        const int row = value.toObject().value(QStringLiteral("row")).toInt(0);
        if (row < 1 || row > state.Rows.size())
            inWorkValid = false;
        else
            state.InWork.insert(row, value.toObject().value(QStringLiteral("file")).toString());
    }
    if (!rule || !doneValid || !inWorkValid || state.Rows.isEmpty() || state.ScenarioName.isEmpty() ||
        state.DestinationFolder.isEmpty())
        return fail(QStringLiteral("the job journal %1 is damaged").arg(m_path));
    state.Overwrite = *rule;
    return state;
}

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
    if (const std::optional<JobJournalState> state = read())
        RemoveIncompleteOutput(*state);
    QFile::remove(m_path);
}

std::optional<JobJournalState> AskToResumeJob(const JobJournal &journal)
{
    QString error;
    std::optional<JobJournalState> state = journal.read(&error);
    if (!state) {
        if (!error.isEmpty()) {
            showMessage(error.left(1).toUpper() + error.mid(1) + QStringLiteral("; it is removed."));
            QFile::remove(journal.path());
        }
        return std::nullopt;
    }
    const QString question = QStringLiteral("Resume the interrupted job (%1 of %2 done)?")
                                 .arg(state->doneCount())
                                 .arg(state->Rows.size());
    if (askQuestion(question, PromptButtons::YesNo) != PromptAnswer::Yes) {
        journal.discard();
        return std::nullopt;
    }
    RemoveIncompleteOutput(*state);
    return state;
}

/*
 * Holds the item rows in an ItemsModel and ties them to a list file: the move, mark and remove
 * commands end by writing every row to m_listPath. Loading parses the file, drops rows whose
 * source is gone, then probes each source for its facts, on a Worker thread with a second engine
 * when the prober can make one. Each load raises m_load, and takeFacts drops any result tagged
 * with an older load, so facts from a replaced list never reach the new rows.
 */
#include "items/ItemsList.h"
#include "items/ItemFacts.h"
#include "items/ItemsListFile.h"
#include "platform/engine/VideoEngine.h"
#include "support/FileHelpers.h"
#include "support/Prompt.h"
#include "support/TextHelpers.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

ItemsList::ItemsList(VideoEngine *prober, QObject *parent) : QObject(parent), m_prober(prober) {}

ItemsList::~ItemsList() = default;

int ItemsList::LoadFromFile(const QString &path, const Progress &progress)
{
    // The facts of a list loaded before are no longer wanted.
    m_probing.requestStop();
    // Waiting before the load count rises means no earlier probe runs on into the new rows.
    m_probing.wait();
    ++m_load;
    ParsedItemsList parsed = ParseItemsListText(ReadTextFile(path), QFileInfo(path).absolutePath());
    QVector<ItemRow> kept;
    kept.reserve(parsed.rows.size());
    for (ItemRow &r : parsed.rows) {
        if (!FileExists(r.Source))
            continue;
        // Whatever a job left in the percent cell, a loaded row shows its text only.
        r.COL_PERCENT = QStringLiteral("0");
        kept.append(std::move(r));
        // The maximum is the number of records read and the value is the number of rows kept so
        // far, so the value stops short of the maximum when sources are missing.
        if (progress)
            progress(parsed.pieces, int(kept.size()));
    }
    m_model.setRows(std::move(kept));
    probeLoadedRows();
    return m_model.rowCount();
}

void ItemsList::probeLoadedRows()
{
    if (!m_prober || m_model.rowCount() == 0)
        return;
    // The second engine is made once and kept for later loads.
    if (!m_loadProber)
        m_loadProber = m_prober->makeAnother();
    if (!m_loadProber) {
        // Without a second engine, every row is probed here, one by one, before LoadFromFile
        // returns.
        for (int i = 0; i < m_model.rowCount(); ++i) {
            ItemRow r = m_model.row(i);
            ProbeItemFacts(r, *m_prober);
            m_model.setRow(i, r);
        }
        return;
    }
    QStringList sources;
    sources.reserve(m_model.rowCount());
    // The sources are copied so that the thread never reads the model.
    for (int i = 0; i < m_model.rowCount(); ++i)
        sources << m_model.row(i).Source;
    m_probing.start(
        [this, engine = m_loadProber.get(), sources, load = m_load](std::stop_token stop) {
            for (int i = 0; i < sources.size() && !stop.stop_requested(); ++i) {
                const MediaFacts facts = engine->openSource(sources[i]) == 0 ? engine->sourceInfo().facts : MediaFacts{};
                // Each result carries its load, index and source, so takeFacts can check that it
                // is still wanted.
                m_probing.post([this, load, i, source = sources[i], facts] { takeFacts(load, i, source, facts); });
            }
            // The last source stays open in the engine otherwise.
            engine->release();
        },
        [](const QString &what) { qWarning().noquote() << "probing the list's sources stopped:" << what; });
}

void ItemsList::takeFacts(int load, int index, const QString &source, const MediaFacts &facts)
{
    // A source that did not open brings empty facts, and those go to no row.
    if (load != m_load || !facts.probed())
        return;
    // Rows moved or removed meanwhile: the facts go to the rows of that source still
    // without facts.
    const auto give = [&](int r) {
        ItemRow row = m_model.row(r);
        if (row.Source != source || row.facts.probed())
            return false;
        row.facts = facts;
        m_model.setRow(r, row);
        return true;
    };
    if (index < m_model.rowCount() && give(index))
        return;
    for (int r = 0; r < m_model.rowCount(); ++r)
        give(r);
}

void ItemsList::finishProbing()
{
    // Blocks until the worker ends while events keep being processed; the queued calls still
    // pending for this thread's objects are then delivered at once.
    m_probing.waitProcessingEvents();
    // Facts posted just before the end may still be on their way.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

void ItemsList::setRowProgress(int row, const QString &text, bool percent)
{
    if (row < 0 || row >= m_model.rowCount())
        return;
    ItemRow r = m_model.row(row);
    if (percent) {
        const double value = text.trimmed().toDouble();
        // Text "42.6" gives COL_PERCENT "0.426" and Progress "43%"; text that is not a number
        // reads as 0.
        r.COL_PERCENT = QString::number(value / 100.0);
        r.Progress = QString::number(std::lround(value)) + QLatin1Char('%');
    } else {
        r.COL_PERCENT = QStringLiteral("0");
        r.Progress = text;
    }
    m_model.setRow(row, r);
}

bool ItemsList::SaveGridToFile()
{
    // With no list selected there is nothing to write, so this is not a failure.
    if (m_listPath.isEmpty())
        return true;
    if (SaveTextFile(ItemsListText(m_model.rows()), m_listPath))
        return true;
    emit saveFailed(m_listPath);
    return false;
}

int ItemsList::ReplaceRow(int selected, int move)
{
    const int t = selected + move;
    if (selected < 0 || t < 0 || selected >= rowCount() || t >= rowCount())
        return selected;
    // The rows are swapped, not shifted: only these two rows change places.
    m_model.swapRows(selected, t);
    return t;
}

int ItemsList::MoveUp(int selected)
{
    if (rowCount() == 0)
        return -1;
    if (selected > 0)
        selected = ReplaceRow(selected, -1);
    SaveGridToFile();
    return selected;
}

int ItemsList::MoveDown(int selected)
{
    if (rowCount() == 0)
        return -1;
    if (selected >= 0 && selected < rowCount() - 1)
        selected = ReplaceRow(selected, 1);
    SaveGridToFile();
    return selected;
}

int ItemsList::MoveToFirst(int selected)
{
    if (rowCount() == 0)
        return -1;
    // Rows A B C D with row 3 selected become D B C A, and the selection goes to 0.
    if (rowCount() >= 2 && selected >= 0)
        selected = ReplaceRow(selected, -selected);
    SaveGridToFile();
    return selected;
}

int ItemsList::MoveToLast(int selected)
{
    if (rowCount() == 0)
        return -1;
    if (rowCount() >= 2 && selected >= 0 && selected < rowCount() - 1)
        selected = ReplaceRow(selected, rowCount() - 1 - selected);
    SaveGridToFile();
    return selected;
}

void ItemsList::MarkUnmarkAll()
{
    // If any row is marked, all are unmarked; if none is marked, all are marked.
    m_model.setAllMarks(AnyMarked() ? 0 : 1);
    SaveGridToFile();
}

void ItemsList::ToggleMark(int r)
{
    if (r < 0 || r >= rowCount())
        return;
    ItemRow row = m_model.row(r);
    // Any Inc other than 1 becomes 1.
    row.Inc = row.Inc == 1 ? 0 : 1;
    m_model.setRow(r, row);
    SaveGridToFile();
}

int ItemsList::Remove(QList<int> selectedRows, int currentRow)
{
    std::sort(selectedRows.begin(), selectedRows.end());
    // Duplicates are dropped so that no row is removed twice.
    selectedRows.erase(std::unique(selectedRows.begin(), selectedRows.end()), selectedRows.end());
    // From the last, so the rows still to be removed keep their positions.
    for (auto it = selectedRows.crbegin(); it != selectedRows.crend(); ++it)
        m_model.removeRowAt(*it);
    SaveGridToFile();
    if (rowCount() == 0)
        return -1;
    // A currentRow of 5 with three rows left gives 2.
    return std::clamp(currentRow, 0, rowCount() - 1);
}

bool ItemsList::RemoveAll()
{
    if (rowCount() == 0)
        return false;
    if (askQuestion(QStringLiteral("Remove all the items from the list?") + QString(43, QLatin1Char(' ')),
                    PromptButtons::YesNo)
        != PromptAnswer::Yes)
        return false;
    m_model.clear();
    // Replacing the file whole leaves it holding only CR LF.
    if (!m_listPath.isEmpty() && !WriteTextFile(QString(), m_listPath))
        emit saveFailed(m_listPath);
    return true;
}

bool ItemsList::AnyMarked() const
{
    return std::any_of(m_model.rows().cbegin(), m_model.rows().cend(), [](const ItemRow &r) { return r.Inc == 1; });
}

qint64 ItemsList::TotalSeconds() const
{
    qint64 total = 0;
    // Each row adds its rounded seconds, so the total can differ from the sum of the exact
    // lengths.
    for (const ItemRow &r : m_model.rows())
        total += r.facts.wholeSeconds();
    return total;
}

QString ItemsList::TotalTimeText() const
{
    QString text = SecondsToTimeText(int(std::min<qint64>(TotalSeconds(), INT_MAX)));
    // A time text of 7 characters gets one leading '0', giving 8.
    if (text.size() < 8)
        text.prepend(QLatin1Char('0'));
    return text;
}

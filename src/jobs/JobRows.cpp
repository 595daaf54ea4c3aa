/*
 * Gives in-memory rows their progress as a text plus a fraction column. Also gives a marked-rows
 * view that rebuilds its index map from the wrapped rows on every call, so each access walks all
 * the rows.
 */
#include "jobs/JobRows.h"
#include <algorithm>
#include <iterator>

void ItemRowList::setRowProgress(int index, const QString &text)
{
    if (index < 0 || index >= m_rows.size())
        return;
    m_rows[index].Progress = text;
    // A text progress sets the fraction to "0", so the bar shows empty.
    m_rows[index].COL_PERCENT = QStringLiteral("0");
}

void ItemRowList::setRowProgress(int index, int percent)
{
    if (index < 0 || index >= m_rows.size())
        return;
    m_rows[index].Progress = QString::number(percent) + QLatin1Char('%');
    // For example, 45 gives "45%" and a fraction of "0.45".
    m_rows[index].COL_PERCENT = QString::number(percent / 100.0);
}

QVector<int> MarkedRows::taking() const
{
    QVector<int> marked, all;
    for (int i = 0; i < m_all.count(); ++i) {
        all << i;
        if (m_all.row(i).Inc != 0)
            marked << i;
    }
    // With rows 0 to 4 and only rows 1 and 3 marked, this gives {1, 3}, so view index 1 reaches
    // row 3.
    return marked.isEmpty() ? all : marked;
}

int MarkedRows::underneath(int index) const
{
    // An index outside the rows taken is outside the rows underneath too.
    return taking().value(index, -1);
}

QVector<ItemRow> RowsTakingPart(const QVector<ItemRow> &rows)
{
    QVector<ItemRow> marked;
    std::ranges::copy_if(rows, std::back_inserter(marked), [](const ItemRow &r) { return r.Inc != 0; });
    return marked.isEmpty() ? rows : marked;
}

qint64 TotalSeconds(const JobRows &rows)
{
    qint64 total = 0;
    // Each row adds its length in whole seconds, and the sum is kept in a qint64.
    for (int i = 0; i < rows.count(); ++i)
        total += rows.row(i).facts.wholeSeconds();
    return total;
}

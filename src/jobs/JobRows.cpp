#include "jobs/JobRows.h"

void ItemRowList::setRowProgress(int index, const QString &text)
{
    if (index < 0 || index >= m_rows.size())
        return;
    m_rows[index].Progress = text;
    m_rows[index].COL_PERCENT = QStringLiteral("0");
}

void ItemRowList::setRowProgress(int index, int percent)
{
    if (index < 0 || index >= m_rows.size())
        return;
    m_rows[index].Progress = QString::number(percent) + QLatin1Char('%');
    m_rows[index].COL_PERCENT = QString::number(percent / 100.0);
}

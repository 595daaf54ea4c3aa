/*
 * Holds one items list's rows in a vector and presents them as a flat table. Every edit method
 * changes the vector first and then sends the model signal that fits the change (reset, insert,
 * remove or dataChanged), so attached views stay in step.
 */
#include "items/ItemsModel.h"
#include "items/ItemsListFile.h"

// The table is flat, so any valid parent has no children.
int ItemsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int ItemsModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ItemColumnCount; }

QVariant ItemsModel::data(const QModelIndex &index, int role) const
{
    // A row past the end gives an empty value rather than failing.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const ItemRow &r = m_rows.at(index.row());
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // Inc and Type show no text; their numbers are given only under IconIndexRole.
        return c == COL_INC || c == COL_TYPE ? QVariant() : QVariant(itemText(r, c));
    case IconIndexRole:
        return c == COL_INC ? r.Inc : c == COL_TYPE ? r.Type : QVariant();
    case Qt::TextAlignmentRole:
        // Only the progress column is centred.
        return c == COL_PROGRESS ? QVariant(Qt::AlignCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant ItemsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display headers within the column range have text.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ItemColumnCount)
        return {};
    return QString::fromLatin1(itemColumn(section).header);
}

Qt::ItemFlags ItemsModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

void ItemsModel::setRow(int r, const ItemRow &row)
{
    if (r < 0 || r >= m_rows.size())
        return;
    m_rows[r] = row;
    // The whole row is reported changed, since any field may differ.
    emit dataChanged(index(r, 0), index(r, ItemColumnCount - 1));
}

void ItemsModel::setRows(QVector<ItemRow> rows)
{
    // A reset makes views drop their selection and current index.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void ItemsModel::setAllMarks(int mark)
{
    if (m_rows.isEmpty())
        return;
    for (ItemRow &r : m_rows)
        r.Inc = mark;
    // Only the Inc column, and only its icon role, is reported.
    emit dataChanged(index(0, COL_INC), index(int(m_rows.size()) - 1, COL_INC), {IconIndexRole});
}

void ItemsModel::appendRow(const ItemRow &row)
{
    const int at = int(m_rows.size());
    beginInsertRows({}, at, at);
    m_rows.append(row);
    endInsertRows();
}

void ItemsModel::removeRowAt(int r)
{
    if (r < 0 || r >= m_rows.size())
        return;
    beginRemoveRows({}, r, r);
    m_rows.removeAt(r);
    endRemoveRows();
}

void ItemsModel::swapRows(int a, int b)
{
    // Swapping a row with itself or with an out-of-range row does nothing.
    if (a == b || a < 0 || b < 0 || a >= m_rows.size() || b >= m_rows.size())
        return;
    m_rows.swapItemsAt(a, b);
    // One range from the lower row to the higher also covers the rows between them.
    emit dataChanged(index(qMin(a, b), 0), index(qMax(a, b), ItemColumnCount - 1));
}

void ItemsModel::clear() { setRows({}); }

QString ItemsModel::text(int r, int column) const
{
    return r >= 0 && r < m_rows.size() ? itemText(m_rows.at(r), column) : QString();
}

void ItemsModel::setText(int r, int column, const QString &text)
{
    if (r < 0 || r >= m_rows.size())
        return;
    setItemText(m_rows[r], column, text);
    // Only the edited cell is reported.
    emit dataChanged(index(r, column), index(r, column));
}

#pragma once
#include "items/ItemColumns.h"
#include "items/ItemRow.h"
#include <QAbstractTableModel>
#include <QVector>

// The rows of one items list as a table of 25 columns. Inc and Type are held as icon
// indexes (IconIndexRole); the view decides the pictures.
class ItemsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role { IconIndexRole = Qt::UserRole + 1 };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    const QVector<ItemRow> &rows() const { return m_rows; }
    const ItemRow &row(int r) const { return m_rows.at(r); }
    void setRow(int r, const ItemRow &row);
    void setRows(QVector<ItemRow> rows);
    // Every row's Inc mark, as one change of that column: views keep their selection.
    void setAllMarks(int mark);
    void appendRow(const ItemRow &row);
    void removeRowAt(int r);
    void swapRows(int a, int b);
    void clear();
    QString text(int r, int column) const;
    void setText(int r, int column, const QString &text);

private:
    QVector<ItemRow> m_rows;
};

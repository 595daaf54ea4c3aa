#pragma once
#include <QStyledItemDelegate>

// Draws the items grid's icon cells (mark, media kind) and its progress cells: a bar
// from white to the application colour over the row's percent, the text, a black frame.
// Every cell of the hot row (the one under the mouse, with hot tracking) is lit up.
class ProgressCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The application colour, as the options store it.
    void setBarColor(int color) { m_barColor = color; }
    void setHotRow(int row) { m_hotRow = row; }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The bar's part of the inner rectangle for a percent value (0..1).
    static QRect barRect(const QRect &cell, double fraction);
    static QRect innerRect(const QRect &cell);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    int m_barColor = 0;
    int m_hotRow = -1;
};

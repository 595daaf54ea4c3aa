/*
 * Paints the items grid's two icon columns and its progress column by hand, and leaves every other
 * column to the base delegate. Each special cell first gets the style's item background with text
 * and icon cleared, so selection and the hot-row tint still show. The icon columns then draw the
 * model's icon index centred in the cell. The progress column draws a gradient bar sized from the
 * row's percent column, then the cell text and a frame. innerRect and barRect are the geometry
 * that paint uses.
 */
#include "items/ui/ProgressCellDelegate.h"
#include "items/ItemColumns.h"
#include "items/ItemsModel.h"
#include "support/ui/AppIcons.h"
#include "support/ui/Dialogs.h"
#include <QApplication>
#include <QPainter>
#include <algorithm>

// A cell from (10,20) to (109,39) gives an inner rectangle from (12,22) to (107,38).
QRect ProgressCellDelegate::innerRect(const QRect &cell)
{
    // Two pixels in on every side but the bottom, which keeps one.
    return QRect(QPoint(cell.left() + 2, cell.top() + 2), QPoint(cell.right() - 2, cell.bottom() - 1));
}

QRect ProgressCellDelegate::barRect(const QRect &cell, double fraction)
{
    const QRect inner = innerRect(cell);
    QRect bar = inner;
    // The width is truncated: a 100-pixel cell has an inner width of 96, and 0.5 gives 48; values
    // below 0 or above 1 give an empty or a full bar.
    bar.setWidth(int(inner.width() * std::clamp(fraction, 0.0, 1.0)));
    return bar;
}

void ProgressCellDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Only cells of m_hotRow change, and the default -1 matches no row.
    if (index.row() != m_hotRow)
        return;
    // The style fills the cell with this brush; a selected cell keeps its own colour.
    option->state |= QStyle::State_MouseOver;
    if (option->backgroundBrush.style() == Qt::NoBrush) {
        QColor hot = option->palette.color(QPalette::Highlight);
        hot.setAlpha(64);
        option->backgroundBrush = hot;
    }
}

void ProgressCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int column = index.column();
    if (column != COL_INC && column != COL_TYPE && column != COL_PROGRESS) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget *widget = option.widget;
    // Without a view widget, the application style paints the cell.
    QStyle *style = widget ? widget->style() : QApplication::style();
    opt.text.clear();
    opt.icon = QIcon();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

    if (column != COL_PROGRESS) {
        const QVariant icon = index.data(ItemsModel::IconIndexRole);
        // A missing value or a negative index draws no icon.
        if (icon.isValid() && icon.toInt() >= 0) {
            // At most 16 pixels, and 2 less than the cell's smaller side: a 14-pixel-high row gets
            // a 12-pixel icon.
            const int side = std::min({16, option.rect.width() - 2, option.rect.height() - 2});
            QRect r(0, 0, side, side);
            r.moveCenter(option.rect.center());
            gridIcon(icon.toInt()).paint(painter, r);
        }
        return;
    }

    // The percent is read as text from the sibling column; text that is not a number converts to
    // 0, which gives an empty bar.
    const double fraction = index.sibling(index.row(), COL_PERCENT_COLUMN).data().toString().toDouble();
    const QRect inner = innerRect(option.rect);
    // The pen and brush set below are restored afterwards, so they do not carry over to other
    // cells.
    painter->save();
    const QRect bar = barRect(option.rect, fraction);
    if (bar.width() > 0)
        GradientFillRect(*painter, bar, Qt::white, colorFromNumber(m_barColor), Qt::Horizontal);
    const QString text = option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, inner.width());
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, text);
    painter->setPen(Qt::black);
    painter->setBrush(Qt::NoBrush);
    // Shrunk by one pixel so the frame's right and bottom edges fall inside the inner rectangle.
    painter->drawRect(inner.adjusted(0, 0, -1, -1));
    painter->restore();
}

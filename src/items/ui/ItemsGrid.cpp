/*
 * Shows the rows of an ItemsList's model as a table, whole rows selected, several at a time,
 * nothing edited in place, and only local files accepted as drops. The look is kept in m_look and
 * handed to the ProgressCellDelegate that paints the cells. The lit row is held twice, in m_hotRow
 * and in the delegate, and both are changed together by setHotRow from mouse moves, the mouse
 * leaving, scrolling and a new look. Mouse, key and drop events become signals for the owner to
 * act on, apart from a plain left click in the mark column, which toggles the mark through the
 * list directly.
 */
#include "items/ui/ItemsGrid.h"
#include "app/AppOptions.h"
#include "items/ItemColumns.h"
#include "items/ItemsList.h"
#include "items/ui/ProgressCellDelegate.h"
#include <QCursor>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>

// The three values go in the struct's field order: barColor, gridLines, hotTrack.
GridLook GridLook::of(const AppOptions &options)
{
    return {options.AppColor, options.DisplayGridLine, options.DisplayGridHotTrack};
}

ItemsGrid::ItemsGrid(ItemsList *list, const GridLook &look, QWidget *parent) : QTableView(parent), m_list(list)
{
    setObjectName(QStringLiteral("cGrid1"));
    setModel(list->model());
    m_delegate = new ProgressCellDelegate(this);
    setItemDelegate(m_delegate);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Nothing in the grid is edited in place, so Tab walking its cells would only trap the
    // keyboard user: it goes on to the window's next control instead.
    setTabKeyNavigation(false);
    setWordWrap(false);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height of the font's height plus 6 pixels, so a 13-pixel font gives
    // 19-pixel rows.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    // Columns from ShownItemColumns up to ItemColumnCount stay in the model but are hidden; the
    // shown ones take their width from itemColumn.
    for (int c = 0; c < ItemColumnCount; ++c) {
        if (c < ShownItemColumns)
            setColumnWidth(c, itemColumn(c).width);
        else
            setColumnHidden(c, true);
    }
    horizontalHeader()->setStretchLastSection(true);
    setLook(look);
}

void ItemsGrid::setLook(const GridLook &look)
{
    m_look = look;
    m_delegate->setBarColor(look.barColor);
    setShowGrid(look.gridLines);
    // Hot tracking follows the mouse over the rows, buttons pressed or not.
    viewport()->setMouseTracking(look.hotTrack);
    // When hot tracking comes on with the mouse already over the viewport, the row under the
    // cursor lights at once instead of waiting for a move; otherwise -1 clears it. rowAt gives -1
    // below the last row.
    setHotRow(look.hotTrack && viewport()->underMouse() ? rowAt(viewport()->mapFromGlobal(QCursor::pos()).y()) : -1);
    viewport()->update();
}

void ItemsGrid::setHotRow(int row)
{
    // Moves within the same row return here, so they repaint nothing.
    if (row == m_hotRow)
        return;
    const int old = m_hotRow;
    m_hotRow = row;
    m_delegate->setHotRow(row);
    // Only the strips of the old and new hot rows are repainted, across the full viewport width;
    // -1 entries are skipped. Moving from row 3 to row 4 repaints just those two rows.
    for (int r : {old, row})
        if (r >= 0)
            viewport()->update(QRect(0, rowViewportPosition(r), viewport()->width(), rowHeight(r)));
}

bool ItemsGrid::viewportEvent(QEvent *event)
{
    if (m_look.hotTrack) {
        if (event->type() == QEvent::MouseMove)
            setHotRow(rowAt(static_cast<QMouseEvent *>(event)->position().toPoint().y()));
        else if (event->type() == QEvent::Leave)
            setHotRow(-1);
    }
    // The event always goes on to the base class, so clicks and scrolling still work while
    // tracking.
    return QTableView::viewportEvent(event);
}

void ItemsGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // Another row has come under a mouse that did not move.
    if (m_look.hotTrack && m_hotRow >= 0)
        setHotRow(rowAt(viewport()->mapFromGlobal(QCursor::pos()).y()));
}

int ItemsGrid::selectedRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

int ItemsGrid::selectedColumn() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : -1;
}

QList<int> ItemsGrid::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &i : selectionModel()->selectedRows())
        rows << i.row();
    // With no whole rows selected, the current row stands in, so the list is empty only when there
    // is no current index.
    if (rows.isEmpty() && selectedRow() >= 0)
        rows << selectedRow();
    return rows;
}

void ItemsGrid::selectCell(int row, int column)
{
    // Any row outside the model, -1 included, clears the selection instead of selecting.
    if (row < 0 || row >= model()->rowCount()) {
        clearSelection();
        return;
    }
    const QModelIndex i = model()->index(row, column);
    // Makes the cell current, replaces the selection with its whole row, then scrolls it into
    // view.
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(i);
}

QStringList ItemsGrid::localFiles(const QMimeData *mime)
{
    QStringList files;
    // A null MIME object or one without URLs gives an empty list; URLs that are not local files
    // are skipped.
    if (!mime || !mime->hasUrls())
        return files;
    for (const QUrl &url : mime->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    return files;
}

void ItemsGrid::mousePressEvent(QMouseEvent *event)
{
    // The right button never reaches the base class, so it leaves the selection as it was; the
    // menu is asked for only when the list has rows.
    if (event->button() == Qt::RightButton) {
        if (model()->rowCount() > 0)
            emit contextMenuAt(event->globalPosition().toPoint());
        return;
    }
    // The base class runs first so the selection is updated before the mark toggles; Shift and
    // Ctrl clicks only extend the selection and toggle nothing.
    QTableView::mousePressEvent(event);
    const QModelIndex i = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && i.isValid() && i.column() == COL_INC
        && !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)))
        m_list->ToggleMark(i.row());
}

void ItemsGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex i = indexAt(event->position().toPoint());
    // The base class is not called, so the only effect of a double click is this signal.
    if (event->button() == Qt::LeftButton && i.isValid())
        emit cellDoubleClicked(i.row(), i.column());
}

void ItemsGrid::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    // Enter and Return are consumed here; every other key goes to the base class for navigation.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && current.isValid()) {
        emit cellEntered(current.row(), current.column());
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void ItemsGrid::dragEnterEvent(QDragEnterEvent *event)
{
    // A drag is accepted only when it carries at least one local file, so other drags show the
    // refusal cursor.
    if (!localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void ItemsGrid::dragMoveEvent(QDragMoveEvent *event)
{
    // Each move is tested again, since the base class would otherwise decide on its own.
    if (!localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void ItemsGrid::dropEvent(QDropEvent *event)
{
    const QStringList files = localFiles(event->mimeData());
    if (files.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit filesDropped(files);
}

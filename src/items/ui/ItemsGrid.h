#pragma once
#include <QTableView>

class ItemsList;

// The items grid (cGrid1): the rows of the selected list, several rows selectable,
// files from a file manager accepted, a click in the mark column toggles the mark.
class ItemsGrid : public QTableView {
    Q_OBJECT
public:
    explicit ItemsGrid(ItemsList *list, QWidget *parent = nullptr);

    ItemsList *list() const { return m_list; }
    int selectedRow() const;       // the current row, -1 when none
    int selectedColumn() const;    // the current column, -1 when none
    QList<int> selectedRows() const;
    void selectCell(int row, int column);
    // The look the options ask for: the progress bars' colour, grid lines, and rows that
    // light up under the mouse.
    void setLook(int barColor, bool gridLines, bool hotTrack);

    // The local files of a drop, in the order given.
    static QStringList localFiles(const class QMimeData *mime);

signals:
    void filesDropped(const QStringList &paths);
    void contextMenuAt(const QPoint &globalPos);
    void cellDoubleClicked(int row, int column);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    ItemsList *m_list;
    class ProgressCellDelegate *m_delegate;
};

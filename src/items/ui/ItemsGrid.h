#pragma once
#include <QTableView>

class ItemsList;
struct AppOptions;

// The look the options ask for: the progress bars' colour (as stored), grid lines, and
// hot tracking, which lights up the row under the mouse.
struct GridLook {
    int barColor = 0;
    bool gridLines = true;
    bool hotTrack = false;

    // The application colour, "Display grid lines" and "Display grid hot track".
    static GridLook of(const AppOptions &options);
};

// The items grid (cGrid1): the rows of the selected list, several rows selectable,
// files from a file manager accepted, a click in the mark column toggles the mark.
class ItemsGrid : public QTableView {
    Q_OBJECT
public:
    explicit ItemsGrid(ItemsList *list, const GridLook &look = GridLook(), QWidget *parent = nullptr);

    ItemsList *list() const { return m_list; }
    int selectedRow() const;       // the current row, -1 when none
    int selectedColumn() const;    // the current column, -1 when none
    QList<int> selectedRows() const;
    void selectCell(int row, int column);
    // A new look, when the options change.
    void setLook(const GridLook &look);
    const GridLook &look() const { return m_look; }
    // The row lit up under the mouse; -1 when none is (always so without hot tracking).
    int hotRow() const { return m_hotRow; }

    // The local files of a drop, in the order given.
    static QStringList localFiles(const class QMimeData *mime);

signals:
    void filesDropped(const QStringList &paths);
    void contextMenuAt(const QPoint &globalPos);
    void cellDoubleClicked(int row, int column);
    // Enter or Return on the current cell: what a double click on it does.
    void cellEntered(int row, int column);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void setHotRow(int row);

    ItemsList *m_list;
    class ProgressCellDelegate *m_delegate;
    GridLook m_look;
    int m_hotRow = -1;
};

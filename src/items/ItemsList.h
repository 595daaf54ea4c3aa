#pragma once
#include "items/ItemsGridRows.h"
#include "items/ItemsModel.h"
#include <QList>
#include "support/Worker.h"
#include <QObject>
#include <functional>
#include <memory>

class VideoEngine;

// The selected items list: its rows and the file they belong to. Every change of rows
// made here ends by writing the whole list back to that file.
class ItemsList : public QObject, public ItemsGridRows {
    Q_OBJECT
public:
    // prober: probes the sources of a list being loaded; without one, loaded rows keep
    // their texts and have no facts.
    explicit ItemsList(VideoEngine *prober = nullptr, QObject *parent = nullptr);
    ~ItemsList() override;

    ItemsModel *model() { return &m_model; }
    const ItemsModel *model() const { return &m_model; }

    // The file rows are written to; empty while no list is selected (rows then live
    // only in memory).
    QString listPath() const { return m_listPath; }
    void setListPath(const QString &path) { m_listPath = path; }

    // Reads a list file into the rows, dropping records whose source is no longer a
    // normal file; the rows show the texts the file gave them. Each source kept is probed
    // once for its facts, which the file does not hold: on a thread of its own, the rows
    // taking their facts as they come, so a long list shows at once (a prober that cannot
    // make another engine probes here, before this returns). progress(maximum, value)
    // follows the records read.
    using Progress = std::function<void(int maximum, int value)>;
    int LoadFromFile(const QString &path, const Progress &progress = {});
    // Waits until every loaded row has its facts, the window still painting: for a job
    // about to read them.
    void finishProbing();

    // ItemsGridRows
    int rowCount() const override { return m_model.rowCount(); }
    ItemRow row(int r) const override { return m_model.row(r); }
    void setRow(int r, const ItemRow &row) override { m_model.setRow(r, row); }
    void setRowProgress(int row, const QString &text, bool percent) override;
    // False when the file could not be written; the rows stay as they are.
    bool SaveGridToFile() override;

    // Row commands; `selected` is the selected row, the result the row to select next
    // (-1 when there is none).
    int ReplaceRow(int selected, int move);
    int MoveUp(int selected);
    int MoveDown(int selected);
    int MoveToFirst(int selected);
    int MoveToLast(int selected);
    void MarkUnmarkAll();
    void ToggleMark(int r);
    // Removes the given rows and saves. The selection stays where it was (currentRow, or
    // the last row when the list got shorter than that); -1 when the list is empty.
    int Remove(QList<int> selectedRows, int currentRow);
    // Asks first; true when the list was emptied.
    bool RemoveAll();

    bool AnyMarked() const;
    // The rows' lengths added up, each to the nearest second as its time column shows it.
    qint64 TotalSeconds() const;
    QString TotalTimeText() const;

signals:
    void saveFailed(const QString &path);

private:
    void probeLoadedRows();
    void takeFacts(int load, int index, const QString &source, const MediaFacts &facts);

    VideoEngine *m_prober;
    ItemsModel m_model;
    QString m_listPath;
    std::unique_ptr<VideoEngine> m_loadProber; // used on m_probing's thread alone
    int m_load = 0;                            // which load the facts coming in belong to
    Worker m_probing{this};
};

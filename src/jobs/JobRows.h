#pragma once
#include "items/ItemRow.h"
#include <QString>
#include <QVector>

// The rows a job converts, as the job sees them: it reads the items and writes each
// row's progress. The main window's grid and a list read from a file both stand behind it.
class JobRows {
public:
    virtual ~JobRows() = default;
    virtual int count() const = 0;
    // 0-based row index.
    virtual ItemRow row(int index) const = 0;
    // The row's progress as a text, or as a percentage drawn as a bar.
    virtual void setRowProgress(int index, const QString &text) = 0;
    virtual void setRowProgress(int index, int percent) = 0;
};

// Rows held in memory, for the command line and for tests.
class ItemRowList final : public JobRows {
public:
    ItemRowList() = default;
    explicit ItemRowList(QVector<ItemRow> rows) : m_rows(std::move(rows)) {}

    int count() const override { return int(m_rows.size()); }
    ItemRow row(int index) const override { return m_rows.at(index); }
    void setRowProgress(int index, const QString &text) override;
    void setRowProgress(int index, int percent) override;

    const QVector<ItemRow> &rows() const { return m_rows; }
    void append(const ItemRow &row) { m_rows.append(row); }

private:
    QVector<ItemRow> m_rows;
};

// The rows a job takes part in: the marked ones when any row is marked, every row when
// none is (lists made elsewhere carry no marks). Progress reaches the row underneath.
// The choice is made again on each call, so rows marked or added while a window that
// stays open waits are taken as they are when its job starts.
class MarkedRows final : public JobRows {
public:
    explicit MarkedRows(JobRows &all) : m_all(all) {}

    int count() const override { return int(taking().size()); }
    ItemRow row(int index) const override { return m_all.row(underneath(index)); }
    void setRowProgress(int index, const QString &text) override { m_all.setRowProgress(underneath(index), text); }
    void setRowProgress(int index, int percent) override { m_all.setRowProgress(underneath(index), percent); }

private:
    QVector<int> taking() const;
    int underneath(int index) const;

    JobRows &m_all;
};

// The rows' lengths added up, each in whole seconds.
qint64 TotalSeconds(const JobRows &rows);

// The same choice over rows held as values (a list file read by a command).
QVector<ItemRow> RowsTakingPart(const QVector<ItemRow> &rows);

/*
 * Adapts the items grid to the JobRows interface by forwarding every call; setRowProgress's last
 * argument tells the grid whether the text is a percent.
 */
#pragma once
#include "items/ItemsGridRows.h"
#include "jobs/JobRows.h"

// The main window's items grid as the rows of a job.
class GridJobRows final : public JobRows {
public:
    explicit GridJobRows(ItemsGridRows &grid) : m_grid(grid) {}
    int count() const override { return m_grid.rowCount(); }
    ItemRow row(int index) const override { return m_grid.row(index); }
    void setRowProgress(int index, const QString &text) override { m_grid.setRowProgress(index, text, false); }
    void setRowProgress(int index, int percent) override
    {
        // The percent goes as its decimal text with the flag true, while the text overload passes
        // false.
        m_grid.setRowProgress(index, QString::number(percent), true);
    }

private:
    ItemsGridRows &m_grid;
};

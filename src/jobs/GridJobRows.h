#pragma once
#include "items/ItemsGridRows.h"
#include "jobs/JobRows.h"

// The main window's items grid as the rows of a job.
class GridJobRows final : public JobRows {
public:
    explicit GridJobRows(ItemsGridRows &grid) : m_grid(grid) {}
    int count() const override { return m_grid.rowCount(); }
    ItemRow row(int index) const override { return m_grid.row(index); }
    void DrowProgress(int index, const QString &text) override { m_grid.DrowProgress(index, text, false); }
    void DrowProgress(int index, int percent) override
    {
        m_grid.DrowProgress(index, QString::number(percent), true);
    }

private:
    ItemsGridRows &m_grid;
};

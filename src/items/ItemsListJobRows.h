/*
 * Adapts an ItemsList to the JobRows interface, so a job reads rows and reports progress through
 * the list. Text and percentage progress both go to the list's DrowProgress; the flag tells which
 * kind it is.
 */
#pragma once
#include "items/ItemsList.h"
#include "jobs/JobRows.h"

// The selected list's rows as a job drives them.
class ItemsListJobRows final : public JobRows {
public:
    explicit ItemsListJobRows(ItemsList &list) : m_list(list) {}
    int count() const override { return m_list.rowCount(); }
    ItemRow row(int index) const override { return m_list.row(index); }
    void DrowProgress(int index, const QString &text) override { m_list.DrowProgress(index, text, false); }
    void DrowProgress(int index, int percent) override { m_list.DrowProgress(index, QString::number(percent), true); }

private:
    // A reference, so the list must outlive this object.
    ItemsList &m_list;
};

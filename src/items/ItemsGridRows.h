#pragma once
#include "items/ItemRow.h"
#include <QString>

// What a job drives on an items grid, row by row (rows count from 0).
class ItemsGridRows {
public:
    virtual ~ItemsGridRows() = default;
    virtual int rowCount() const = 0;
    virtual ItemRow row(int r) const = 0;
    virtual void setRow(int r, const ItemRow &row) = 0;
    // percent: text is a percentage (0-100) drawn as a bar; otherwise a plain status text.
    virtual void setRowProgress(int row, const QString &text, bool percent) = 0;
    virtual bool SaveGridToFile() = 0;
};

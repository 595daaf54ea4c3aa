#pragma once
#include "items/ItemRow.h"

// A list row for a file that need not exist: jobs that only plan or record never open it.
inline ItemRow item(const QString &name)
{
    ItemRow row;
    row.ItemName = name;
    row.Source = QStringLiteral("/media/") + name;
    return row;
}

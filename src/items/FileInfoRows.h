#pragma once
#include "items/ItemRow.h"
#include <QList>
#include <QPair>
#include <QString>

// The eleven rows of the file-information grid for one item: property, value. The
// values are the item's texts, made from the facts probed when it was added or loaded.
QList<QPair<QString, QString>> FileInfoGridRows(const ItemRow &row, int rowNumber);

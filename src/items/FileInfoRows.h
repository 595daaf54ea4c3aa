#pragma once
#include "items/ItemRow.h"
#include <QList>
#include <QPair>
#include <QString>

// The eleven rows of the file-information grid for one item: property, value. The
// values are what the converter engine reported when the file was added.
QList<QPair<QString, QString>> FileInfoGridRows(const ItemRow &row, int rowNumber);

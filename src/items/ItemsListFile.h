#pragma once
#include "items/ItemRow.h"
#include <QString>
#include <QVector>

// Field access by grid column (0-based). Inc and Type read and write as decimal text;
// a Type of -1 stands for a cell without a media-kind icon and reads back as "".
QString itemText(const ItemRow &row, int column);
void setItemText(ItemRow &row, int column, const QString &text);

// The text of an ".flst" file without its final CR LF: one record per row, no separators.
QString ItemsListText(const QVector<ItemRow> &rows);

// One record read back from a list text. Rows come back as stored, except that a
// relative Source is taken from folder, the list file's own; whether their source still
// exists is the loader's business.
struct ParsedItemsList {
    int pieces = 0; // records found (the loader's progress maximum)
    QVector<ItemRow> rows;
};
ParsedItemsList ParseItemsListText(const QString &text, const QString &folder = QString());

// The display name of a source path: its file name with the first of each character
// that a name cannot hold removed.
QString ItemNameFromPath(const QString &path);
// The two-line stream description kept in the Info field.
QString ItemInfoText(const ItemRow &row);

// The open-dialog filter text (description and pattern pairs, each ended by NUL).
const QString &SupportedInputFilter();
// The same as (description, pattern) pairs, for the open dialog.
QList<QPair<QString, QString>> SupportedInputFilterPairs();
bool CheckFormatSupported(const QString &path);

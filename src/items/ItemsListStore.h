#pragma once
#include <QString>
#include <QStringList>

// The folder of items lists: which files are lists, new list names, renaming checks.
// Tree node keys are "##MAINITEMS" + folder for the root and the file's full path for a list.
namespace ItemsListStore {
inline const QString RootKeyPrefix = QStringLiteral("##MAINITEMS");
inline const QString RootText = QStringLiteral("Items Lists");

bool IsMainNode(const QString &key);
// File names in the folder that count as lists, in the listing's order.
QStringList ListFileNames(const QString &dir);
// "New Items List <n>.flst" with the smallest n not taken in the folder.
QString NextNewListName(const QString &dir);
// A missing or empty folder is created and given one empty new list.
void EnsureFirstList(const QString &dir);
// The text a list node shows.
QString NodeText(const QString &fileName);
// True when the file holds at least one record.
bool HasItems(const QString &path);

enum class RenameCheck { Empty, Illegal, Unchanged, Exists, Ok };
// Checks a new name for the list at key (name already trimmed) and gives the new path.
RenameCheck CheckRename(const QString &key, const QString &currentText, const QString &name, QString *newPath);
}

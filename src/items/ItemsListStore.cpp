/*
 * Answers questions about the folder that holds items lists: which files count as lists, what a
 * new list is called, whether the folder needs a first list, and whether a rename may go ahead.
 * Each function reads the file system when it is called and keeps no state of its own.
 */
#include "items/ItemsListStore.h"
#include "support/FileHelpers.h"
#include "support/TextHelpers.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ItemsListStore {

bool IsMainNode(const QString &key) { return key.startsWith(QLatin1String("##MAIN")); }

QStringList ListFileNames(const QString &dir)
{
    QStringList out;
    // Hidden and system files are listed too, and any name containing ".flst" anywhere counts.
    const QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString &name : names)
        if (name.contains(QLatin1String(".flst")))
            out << name;
    // QDir's unsorted order is the file system's; a stable order keeps the first list first.
    out.sort();
    return out;
}

QString NextNewListName(const QString &dir)
{
    // Counts up from 1 and returns the first free name; with lists 1 and 2 present it gives "New
    // Items List 3.flst".
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("New Items List %1.flst").arg(n);
        if (!QFileInfo::exists(dir + name))
            return name;
    }
}

void EnsureFirstList(const QString &dir)
{
    // Any file in the folder, list or not, leaves the folder as it is.
    if (!QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty())
        return;
    MakeFolderPath(dir);
    QFile f(dir + NextNewListName(dir));
    // The first list is an empty, zero-byte file.
    if (f.open(QIODevice::WriteOnly))
        f.close();
}

QString NodeText(const QString &fileName) { return NameWithoutExtension(fileName); }

bool HasItems(const QString &path) { return ReadTextFile(path).contains(QLatin1String("<ITEM>")); }

RenameCheck CheckRename(const QString &key, const QString &currentText, const QString &name, QString *newPath)
{
    // The checks run in a fixed order, and an unchanged name returns before the file system is
    // touched.
    if (name.isEmpty())
        return RenameCheck::Empty;
    if (!IsValidFolderName(name))
        return RenameCheck::Illegal;
    if (name == currentText)
        return RenameCheck::Unchanged;
    const QString path = FolderOfPath(key.left(key.size() - 1)) + name + QStringLiteral(".flst");
    if (newPath)
        *newPath = path;
    // Case-insensitive file systems and case-only renames: ask the folder, not the name.
    const QDir folder(FolderOfPath(path));
    const QStringList existing = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Exists covers both the exact path and a name the listing holds in another letter case.
    if (QFileInfo::exists(path) || existing.contains(FileNameOfPath(path), Qt::CaseInsensitive))
        return RenameCheck::Exists;
    return RenameCheck::Ok;
}
}

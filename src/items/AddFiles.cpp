#include "items/AddFiles.h"
#include "items/ItemFacts.h"
#include "items/ItemsList.h"
#include "items/ItemsListFile.h"
#include "platform/engine/VideoEngine.h"
#include "support/FileHelpers.h"
#include "support/Prompt.h"
#include <QFileInfo>

QStringList AddableFiles(const QStringList &paths)
{
    QStringList out;
    for (const QString &p : paths)
        if (FileExists(p) && QFileInfo(p).size() > 0)
            out << p;
    return out;
}

ItemRow NewItemRow(const QString &path, qint64 size, const MediaFacts &facts, const ItemTags &tags)
{
    ItemRow r;
    r.Inc = 1;
    r.ItemName = ItemNameFromPath(path);
    r.Size = FormatFileSize(double(size));
    r.Range = QStringLiteral("All");
    r.Source = path;
    r.RangeAll = QStringLiteral("1");
    r.TagTitle = tags.title;
    r.TagAuth = tags.author;
    r.TagComment = tags.comment;
    SetItemFacts(r, facts);
    r.Progress = QStringLiteral("Ready.");
    r.COL_PERCENT = QStringLiteral("0");
    return r;
}

int AddFilesToList(const QStringList &files, ItemsList &list, VideoEngine *engine, AddingProgress &progress,
                   const ItemTags &tags)
{
    progress.setRange(1, int(files.size()) + 1);
    progress.setValue(1);
    int added = 0;
    for (int i = 1; i <= files.size(); ++i) {
        if (progress.cancelled())
            break;
        const QString &path = files.at(i - 1);
        const QFileInfo fi(path);
        if (!fi.isFile() || fi.size() < 1)
            continue;
        const bool opened = engine && engine->openSource(path) == 0;
        if (!opened || !CheckFormatSupported(path)) {
            const QString text = QStringLiteral("Cannot add: \r\n") + path + QStringLiteral("\r\n\r\nFormat is not supported.");
            if (askQuestion(text, PromptButtons::OkCancel) == PromptAnswer::Cancel)
                break;
            continue;
        }
        progress.setStatus(QStringLiteral("Adding ") + path);
        bool duplicate = false;
        for (const ItemRow &r : list.model()->rows())
            if (r.Source == path) {
                duplicate = true;
                break;
            }
        if (duplicate) {
            const PromptAnswer a = askQuestion(QStringLiteral("The file: '") + path
                                                   + QStringLiteral("' is already exists.\r\n\r\nAdd it anyway?"),
                                               PromptButtons::YesNoCancel);
            if (a == PromptAnswer::Cancel)
                break;
            if (a != PromptAnswer::Yes)
                continue;
        }
        list.model()->appendRow(NewItemRow(path, fi.size(), engine->sourceInfo().facts, tags));
        ++added;
        progress.setValue(i);
    }
    list.SaveGridToFile();
    return added;
}

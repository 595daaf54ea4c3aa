/*
 * Filters, probes and appends media files to the items list. AddFilesToList runs each path through
 * refusal, which checks existence, kind, size, whether the engine can open it and whether the
 * format is supported, in that order. A path that passes becomes a row through NewItemRow, using
 * the facts the engine holds from the last openSource, which is this path. Refused paths are
 * gathered and reported together by refusalsText once the loop ends, and the list is saved whether
 * or not anything was added.
 */
#include "items/AddFiles.h"
#include "items/ItemFacts.h"
#include "items/ItemsList.h"
#include "items/ItemsListFile.h"
#include "platform/engine/VideoEngine.h"
#include "support/FileHelpers.h"
#include "support/OutputFile.h"
#include "support/Prompt.h"
#include <QFileInfo>
#include <cerrno>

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
    // A new row starts with Range "All" and RangeAll "1", a Ready status and 0 percent.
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

namespace {
// Why a file cannot be added, in words the user can act on; empty when it can be.
QString refusal(const QString &path, VideoEngine *engine)
{
    const QFileInfo fi(path);
    if (!fi.exists())
        return errnoText(ENOENT);
    if (fi.isDir())
        return errnoText(EISDIR);
    if (!fi.isFile())
        return QStringLiteral("not a normal file");
    if (fi.size() < 1)
        return QStringLiteral("the file is empty");
    // A null engine refuses every file. That guarantees the engine is non-null where a row is
    // appended below.
    if (!engine || engine->openSource(path) != 0) {
        const QString cause = engine ? engine->sourceInfo().ErrorText : QString();
        // The engine's own error text is preferred, and the generic wording is used only when it
        // gives none.
        return cause.isEmpty() ? QStringLiteral("not a media file this program can read") : cause;
    }
    if (!CheckFormatSupported(path))
        return QStringLiteral("Format is not supported.");
    return QString();
}

// Every file refused, each with its reason; a long run of them is cut short.
QString refusalsText(const QStringList &lines)
{
    constexpr int kShown = 20;
    QString text = QStringLiteral("Cannot add: ");
    // With 25 refused files, the first 20 are listed, each on its own CR LF line, followed by "...
    // and 5 more."
    for (const QString &line : lines.mid(0, kShown))
        text += QStringLiteral("\r\n") + line;
    if (lines.size() > kShown)
        text += QStringLiteral("\r\n... and %1 more.").arg(lines.size() - kShown);
    return text;
}
}

int AddFilesToList(const QStringList &files, ItemsList &list, VideoEngine *engine, AddingProgress &progress,
                   const ItemTags &tags)
{
    // The bar starts at 1, and each file i that is refused or added sets it to i.
    progress.setRange(1, int(files.size()) + 1);
    progress.setValue(1);
    int added = 0;
    QStringList refused;
    for (int i = 1; i <= files.size(); ++i) {
        // Cancelling stops only the loop. Rows already appended are kept and saved below.
        if (progress.cancelled())
            break;
        const QString &path = files.at(i - 1);
        // A file that cannot be added is told at the end; the rest of the selection goes on.
        if (const QString why = refusal(path, engine); !why.isEmpty()) {
            refused << path + QStringLiteral(": ") + why;
            progress.setValue(i);
            continue;
        }
        progress.setStatus(QStringLiteral("Adding ") + path);
        bool duplicate = false;
        // Duplicates are found by exact, case-sensitive comparison of the full path with each
        // row's Source. The same file reached by another spelling of its path is not caught.
        for (const ItemRow &r : list.model()->rows())
            if (r.Source == path) {
                duplicate = true;
                break;
            }
        if (duplicate) {
            const PromptAnswer a = askQuestion(QStringLiteral("The file: '") + path
                                                   + QStringLiteral("' is already exists.\r\n\r\nAdd it anyway?"),
                                               PromptButtons::YesNoCancel);
            // Cancel ends the whole selection, while No (or any answer other than Yes) skips just
            // this file.
            if (a == PromptAnswer::Cancel)
                break;
            if (a != PromptAnswer::Yes)
                continue;
        }
        // The facts come from the openSource call inside refusal for this same path, so no other
        // file may be opened between the two.
        list.model()->appendRow(NewItemRow(path, QFileInfo(path).size(), engine->sourceInfo().facts, tags));
        ++added;
        progress.setValue(i);
    }
    // The grid is saved even when the loop was cancelled or nothing was added.
    list.SaveGridToFile();
    if (!refused.isEmpty())
        showMessage(refusalsText(refused));
    return added;
}

#pragma once
#include "platform/media/MediaFacts.h"
#include <QString>
#include <QStringList>

class ItemsList;
class VideoEngine;
struct ItemRow;

// What the adding loop reports to its window and asks of it.
class AddingProgress {
public:
    virtual ~AddingProgress() = default;
    virtual void setRange(int minimum, int maximum) = 0;
    virtual void setValue(int value) = 0;
    virtual void setStatus(const QString &text) = 0;
    // Lets pending events run first, so a Cancel click is seen before the next file.
    virtual bool cancelled() = 0;
};

// The tags a new row starts with (the options' default tags).
struct ItemTags {
    QString title, author, comment;
};

// The paths worth offering to the adding: existing normal files longer than 0 bytes.
QStringList AddableFiles(const QStringList &paths);

// The row a probed file becomes.
ItemRow NewItemRow(const QString &path, qint64 size, const MediaFacts &facts, const ItemTags &tags = {});

// Probes, checks and appends each file to the list, asking about duplicates, then saves
// the list. Files that cannot be added (missing, empty, unreadable, damaged, of a kind not
// taken) are passed over and named afterwards in one message, each with its reason.
// Returns the number of rows added.
int AddFilesToList(const QStringList &files, ItemsList &list, VideoEngine *engine, AddingProgress &progress,
                   const ItemTags &tags = {});

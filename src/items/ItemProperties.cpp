/*
 * Holds the item properties window's range and tag rules apart from the window. GetRangeOptions
 * reads the row's range fields into a form, the window edits that form, and ApplyItemProperties
 * checks it and writes it back, changing the row only when every check passes. The picker helpers
 * bound the item's length and format times as seconds of the day.
 */
#include "items/ItemProperties.h"
#include "support/Prompt.h"
#include "support/TextHelpers.h"
#include <QTime>

namespace {
const QString kNineSpaces(9, QLatin1Char(' '));
}

std::optional<int> PickerLength(const ItemRow &row)
{
    const int seconds = row.facts.wholeSeconds();
    // A length of 86400 seconds or more does not fit a 24-hour picker.
    if (!row.facts.probed() || seconds >= 24 * 3600)
        return std::nullopt;
    return seconds;
}

QString TimeOfDayText(int seconds)
{
    // QTime wraps at midnight, so 3725 gives "01:02:05" and 86400 gives "00:00:00".
    return QTime(0, 0).addSecs(seconds).toString(QStringLiteral("HH:mm:ss"));
}

QString FileInfoName(const QString &itemName)
{
    return itemName.size() > 40 ? itemName.left(40) + QStringLiteral("...") : itemName;
}

void GetRangeOptions(const ItemRow &row, ItemPropertiesForm &form)
{
    if (row.RangeAll == QLatin1String("1"))
        form.kind = RangeKind::All;
    if (!row.RangeStart.isEmpty()) {
        form.kind = RangeKind::ByTime;
        const int start = row.RangeStart.toInt();
        form.startSeconds = start;
        // RangeStart "60" with RangeLen "30" gives start 60 and until 90; text that is not a
        // number reads as 0.
        form.untilSeconds = start + row.RangeLen.toInt();
    }
    if (!row.RangeMB.isEmpty()) {
        form.kind = RangeKind::BySize;
        form.sizeText = row.RangeMB;
    }
}

bool ApplyItemProperties(ItemRow &row, const ItemPropertiesForm &form)
{
    // Worked on a copy: a refused input leaves the item's range and tags as they were.
    ItemRow next = row;
    // Every range field is cleared first, so only the chosen kind's fields stay set.
    next.RangeAll = QStringLiteral("0");
    next.RangeStart.clear();
    next.RangeLen.clear();
    next.RangeMB.clear();
    next.Range = QStringLiteral("All");
    switch (form.kind) {
    case RangeKind::All:
        next.RangeAll = QStringLiteral("1");
        break;
    case RangeKind::ByTime:
        if (form.startSeconds >= form.untilSeconds) {
            showMessage(QStringLiteral("'Start after' field is more or an equel to the 'Until' field.") + kNineSpaces);
            return true;
        }
        // Start 60 and until 90 give RangeStart "60", RangeLen "30" and Range "00:01:00 -
        // 00:01:30".
        next.RangeStart = QString::number(form.startSeconds);
        next.RangeLen = QString::number(form.untilSeconds - form.startSeconds);
        next.Range = TimeOfDayText(form.startSeconds) + QStringLiteral(" - ") + TimeOfDayText(form.untilSeconds);
        break;
    case RangeKind::BySize: {
        if (form.sizeText.isEmpty()) {
            showMessage(QStringLiteral("'File size limit (MB)' field is empty.") + kNineSpaces);
            return true;
        }
        bool number = false;
        const double mb = form.sizeText.toDouble(&number);
        // "700.5" passes and is kept as typed; "9000" and "abc" are refused.
        if (!number || mb > kMaxRangeMB) {
            showMessage(QStringLiteral("'File size limit (MB)' field is to long.") + kNineSpaces);
            return true;
        }
        next.RangeMB = form.sizeText;
        next.Range = form.sizeText + QStringLiteral(" MB");
        break;
    }
    }
    next.TagTitle = form.tagTitle;
    next.TagAuth = form.tagAuth;
    next.TagComment = form.tagComment;
    // With no stream choice in the form, the row's UnchosenStreams stays as it was.
    if (form.unchosenStreams)
        next.UnchosenStreams = *form.unchosenStreams;
    row = next;
    return false;
}

const QStringList &SizePresetNames()
{
    static const QStringList names{QStringLiteral("8.6 GB DVD-9"), QStringLiteral("4.3 GB DVD-5"),
                                   QStringLiteral("700 MB CD"), QStringLiteral("650 MB CD"), QStringLiteral("350 MB")};
    return names;
}

QString SizePresetValue(int index)
{
    static const char *const values[] = {"8616", "4308", "718", "666", "350"};
    // The indexes match SizePresetNames; any other index gives empty text.
    return index >= 0 && index < 5 ? QString::fromLatin1(values[index]) : QString();
}

#pragma once
#include "items/ItemRow.h"
#include <QString>
#include <QStringList>
#include <optional>

// The rules of the item properties window, free of the window: what the row says about
// its range, and writing the range and tags back into the row.
enum class RangeKind { All, ByTime, BySize };

// The range page and the tag boxes as the user left them; times in seconds of the day.
struct ItemPropertiesForm {
    RangeKind kind = RangeKind::All;
    int startSeconds = 0;
    int untilSeconds = 0;
    QString sizeText;
    QString tagTitle, tagAuth, tagComment;
    // The streams left out as a stream choice's text; none keeps what the item holds.
    std::optional<QString> unchosenStreams;
};

// The largest size limit in MB (a DVD-9).
inline constexpr int kMaxRangeMB = 8616;

// The item's length as the range pickers can hold it, in seconds of the day; none when
// its file was not probed or it lasts a day or more.
std::optional<int> PickerLength(const ItemRow &row);
// Seconds of the day as the pickers show them, "HH:mm:ss".
QString TimeOfDayText(int seconds);

// The "File Name:" value: names longer than 40 characters are cut to 40 and "...".
QString FileInfoName(const QString &itemName);

// Selects the range option the row holds, in the order RangeAll, RangeStart, RangeMB (a
// later one wins); an option none of them names leaves form.kind as it was.
void GetRangeOptions(const ItemRow &row, ItemPropertiesForm &form);

// Writes the form's range, tags and stream choice into the row. Returns the refusal flag: true when a
// check refused the input (its message, saying why, shown through the prompt service);
// the row is then left as it was. (The window's pickers keep a time range within the
// item's length.)
bool ApplyItemProperties(ItemRow &row, const ItemPropertiesForm &form);

// The size presets, in list order, and the number each puts into the size box.
const QStringList &SizePresetNames();
QString SizePresetValue(int index);

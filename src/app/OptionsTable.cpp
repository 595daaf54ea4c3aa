/*
 * Holds the single table of option rows and the functions that turn stored text into fields of
 * AppOptions and back. A read takes the row's group as the store's subkey and its key as the value
 * name, then checks the text against the row's type. Text the row does not take is replaced by the
 * row's default. A compile-time check ties each row's type to the kind of member pointer it holds.
 * Lookups scan the table by key or by field, and defaults and fresh values have the home mark
 * expanded.
 */
#include "app/OptionsTable.h"
#include "settings/AppPaths.h"
#include "settings/SettingsStore.h"
#include "support/TextHelpers.h"
#include <algorithm>
#include <climits>
#include <optional>

namespace {
using T = OptionType;
using O = AppOptions;
// These group names are the store's subkeys; the View options are stored under General too.
constexpr const char *General = "General";
constexpr const char *Events = "Events";
constexpr const char *Tags = "IDv Tags";
// The largest colour number, the upper bound of both Colour rows.
constexpr int kColours = 0xFFFFFF;

// clang-format off
constexpr OptionRow kRows[] = {
//   group    key                                  type       field                               default  fresh  dialog control
    {General, "chkCloseAddWindowAfterAddingFiles", T::Flag,   &O::CloseAddWindowAfterAddingFiles, "0",     "0",   "chkCloseAddWindowAfterAddingFiles"},
    {General, "chkDisplaySplash",                  T::Flag,   &O::DisplaySplash,                  "0",     "1",   "chkDisplaySplash"},
    // 1: Qt Multimedia over the system's media framework; 0: our player over FFmpeg.
    {General, "VideoPlayerMode",                   T::Choice, &O::VideoPlayerMode,                "0",     "0",   "fraVideoPlayer", 0, 1},
    {General, "chkOpenAddMenu",                    T::Flag,   &O::OpenAddMenu,                    "0",     "0",   "chkOpenAddMenu"},
    {General, "chkDisplayPlayer",                  T::Flag,   &O::DisplayPlayer,                  "0",     "1",   "chkDisplayPlayer"},
    {General, "chkDisplayGridLine",                T::Flag,   &O::DisplayGridLine,                "0",     "1",   "chkDisplayGridLine"},
    {General, "chkDisplayGridHotTrack",            T::Flag,   &O::DisplayGridHotTrack,            "0",     "0",   "chkDisplayGridHotTrack"},
    {General, "chkDisplayTitle",                   T::Flag,   &O::DisplayTitle,                   "0",     "1",   "chkDisplayTitle"},
    {General, "picColor",                          T::Colour, &O::AppColor,                       "0",     "12937777", "picColor", 0, kColours},
    {General, "picTextColor",                      T::Colour, &O::AppFontColor,                   "0",     "16777215", "picTextColor", 0, kColours},
    {General, "txtToPath",                         T::Folder, &O::ItemsListDir,                   "~~home/Main/", nullptr, "txtToPath"},
    // The main window's size in twips, written as it closes.
    {General, "l_Width",                           T::Number, &O::WindowWidth,                    "0",     nullptr, nullptr, 0, INT_MAX},
    {General, "l_Height",                          T::Number, &O::WindowHeight,                   "0",     nullptr, nullptr, 0, INT_MAX},

    {Events,  "chkOpenDestFolder",                 T::Flag,   &O::OpenDestFolder,                 "0",     "0",   "chkOpenDestFolder"},
    {Events,  "chkTurnOffComputer",                T::Flag,   &O::TurnOffComputer,                "0",     "0",   "chkTurnOffComputer"},
    {Events,  "chkPlaySound",                      T::Flag,   &O::PlaySound,                      "0",     "1",   "chkPlaySound"},
    {Events,  "chkNoticeApp",                      T::Flag,   &O::NoticeApp,                      "0",     "0",   "chkNoticeApp"},
    {Events,  "txtAppNotice",                      T::Text,   &O::AppNotice,                      "",      "",    "txtAppNotice"},
    {Events,  "txtPlayAtEnd",                      T::File,   &O::PlayAtEndFile,                  "~~home/sound/notify.wav", "~~home/sound/notify.wav", "txtPlayAtEnd"},
    {Events,  "chkDesktopNotice",                  T::Flag,   &O::DesktopNotice,                  "0",     nullptr, "chkDesktopNotice"},

    {Tags,    "txtIDvTitle",                       T::Text,   &O::TagTitle,                       "",      "",    "txtIDvTitle"},
    {Tags,    "txtIDvAuthor",                      T::Text,   &O::TagAuth,                        "",      "",    "txtIDvAuthor"},
    {Tags,    "txtIDvComment",                     T::Text,   &O::TagComment,                     "",      "",    "txtIDvComment"},
};
// clang-format on

// A row's type goes with its field: flags in bools, numbers in ints, texts in strings;
// a numeric row has a range.
constexpr bool consistent(const OptionRow &row)
{
    // Runs inside the static_assert below, so a row whose type and field disagree stops the build
    // rather than failing in std::get at run time.
    switch (row.type) {
    case T::Flag: return std::holds_alternative<bool O::*>(row.field);
    case T::Number:
    case T::Colour:
    case T::Choice: return std::holds_alternative<int O::*>(row.field) && row.minimum <= row.maximum;
    case T::Text:
    case T::Folder:
    case T::File: return std::holds_alternative<QString O::*>(row.field);
    }
    // Reached only for a value outside the enum; returning false makes the static_assert fail.
    return false;
}
static_assert(std::ranges::all_of(kRows, consistent), "an option row's type does not fit its field");

// Expands a leading home mark. For example, "~~home/Main/" drops its 7 mark characters (sizeof
// counts the terminating zero) and becomes the home followed by "Main/".
QString withHome(const char *text)
{
    QString value = QString::fromUtf8(text);
    // Only a mark at the very start is replaced; elsewhere it stays literal text.
    if (value.startsWith(QLatin1String(kHomeMark)))
        value = AppPaths::home() + value.mid(int(sizeof kHomeMark) - 1);
    return value;
}

// The number a numeric row takes from a text, if it takes it.
std::optional<int> numberIn(const OptionRow &row, const QString &text)
{
    bool ok = false;
    switch (row.type) {
    case T::Flag: {
        // A flag is read as a 16-bit number. "70000" or "yes" fails and gives nullopt, while "-3"
        // is taken and reads as on.
        const short value = text.toShort(&ok);
        return ok ? std::optional<int>(value != 0) : std::nullopt;
    }
    case T::Number:
    case T::Colour:
    case T::Choice: {
        // For example, picColor "16777216" parses but is above 0xFFFFFF, so it gives nullopt and
        // the default is used.
        const int value = text.toInt(&ok);
        if (!ok || value < row.minimum || value > row.maximum)
            return std::nullopt;
        // A choice is taken only as written: "1", never "01" or " 1".
        if (row.type == T::Choice && text != QString::number(value))
            return std::nullopt;
        return value;
    }
    // Text, Folder and File rows hold no number.
    default: return std::nullopt;
    }
}

// Whether a row takes a stored text as it is.
bool takes(const OptionRow &row, const QString &text)
{
    // Empty text is never taken, for any type, so an unset value falls back to the default.
    if (text.isEmpty())
        return false;
    switch (row.type) {
    case T::Text:
    case T::Folder: return true;
    // A path that names no file, such as "/s/", gives an empty file name and is damaged.
    case T::File: return !FileNameOfPath(text).isEmpty();
    default: return numberIn(row, text).has_value();
    }
}

// Stores text in the field whose kind the variant holds. A number the row refuses becomes 0 (off
// for a flag), so callers pass text already checked or a default.
void put(const OptionRow &row, const QString &text, AppOptions &o)
{
    if (const auto flag = std::get_if<bool O::*>(&row.field))
        o.*(*flag) = numberIn(row, text).value_or(0) != 0;
    else if (const auto number = std::get_if<int O::*>(&row.field))
        o.*(*number) = numberIn(row, text).value_or(0);
    else if (row.type == T::Folder)
        o.*std::get<QString O::*>(row.field) = WithSlash(text); // file names are joined straight onto it
    else
        o.*std::get<QString O::*>(row.field) = text;
}

// A fresh store object per call, pointed at the row's group; nothing is kept between calls.
SettingsStore storeFor(const OptionRow &row)
{
    SettingsStore store;
    store.Subkey = QLatin1String(row.group);
    return store;
}
}

// The table in declaration order; that order is the order of loading, of the dialog's writes and
// of a fresh store.
std::span<const OptionRow> optionRows() { return kRows; }

// The first row whose key matches exactly, case included; nullptr when none matches.
const OptionRow *findOptionRow(QAnyStringView key)
{
    for (const OptionRow &row : kRows)
        if (QAnyStringView::equal(key, QLatin1String(row.key)))
            return &row;
    return nullptr;
}

// Variant equality: a row matches only when the alternative and the member pointer are both the
// same.
const OptionRow *findOptionRow(const OptionField &field)
{
    for (const OptionRow &row : kRows)
        if (row.field == field)
            return &row;
    return nullptr;
}

// The fallback with the home put in.
QString optionDefaultText(const OptionRow &row) { return withHome(row.fallback); }

// A row with no fresh value, such as l_Width or chkDesktopNotice, gives a null QString.
QString optionFreshText(const OptionRow &row) { return row.fresh ? withHome(row.fresh) : QString(); }

// Flags give "1" or "0", ints their decimal form and strings themselves, so reading the result
// back gives the same value.
QString optionText(const OptionRow &row, const AppOptions &o)
{
    if (const auto flag = std::get_if<bool O::*>(&row.field))
        return o.*(*flag) ? QStringLiteral("1") : QStringLiteral("0");
    if (const auto number = std::get_if<int O::*>(&row.field))
        return QString::number(o.*(*number));
    return o.*std::get<QString O::*>(row.field);
}

// For example, VideoPlayerMode "2" is outside 0..1, so the default "0" is put and false returned;
// "1" is put as is and gives true.
bool setOptionFromText(const OptionRow &row, const QString &text, AppOptions &o)
{
    const bool taken = takes(row, text);
    put(row, taken ? text : optionDefaultText(row), o);
    return taken;
}

void readOption(const OptionRow &row, AppOptions &o)
{
    // Whatever the store returns is turned to text, and setOptionFromText decides between it and
    // the default.
    setOptionFromText(row, storeFor(row).GetRegistryValue(QLatin1String(row.key)).toString(), o);
}

bool writeOption(const OptionRow &row, const AppOptions &o)
{
    // The group is taken from the row, so a value is always written where readOption looks for it.
    return storeFor(row).SetRegistryValue(QLatin1String(row.key), optionText(row, o));
}

AppOptions defaultOptions()
{
    // Starts from AppOptions' own initialisers, and then every row puts its fallback over its
    // field.
    AppOptions o;
    for (const OptionRow &row : kRows)
        put(row, optionDefaultText(row), o);
    return o;
}

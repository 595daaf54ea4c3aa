#pragma once
#include "app/AppOptions.h"
#include <QAnyStringView>
#include <QString>
#include <span>
#include <variant>

// Every option is one row of the table in OptionsTable.cpp: where it is stored, how it is
// spelt, its default, the field of AppOptions that holds it and the options dialog's
// control that shows it. Reading, writing, the defaults, a fresh store's values and the
// dialog's binding all come from the rows. Every value is stored as text.
enum class OptionType {
    Flag,   // written "1" or "0"; any 16-bit whole number reads as on when it is not 0
    Number, // a whole number from the row's minimum to its maximum
    Colour, // a colour number, 0 to 0xFFFFFF (red in the low byte); a swatch in the dialog
    Choice, // one of the numbers minimum..maximum, spelt exactly as written ("1", never "01")
    Text,   // any text
    Folder, // a folder's path
    File,   // a file's path; one that names no file (such as "/s/") is damaged
};

using OptionField = std::variant<bool AppOptions::*, int AppOptions::*, QString AppOptions::*>;

struct OptionRow {
    const char *group;    // the store's group: "General", "Events" or "IDv Tags"
    const char *key;      // the stored name
    OptionType type;
    OptionField field;    // where the value lives in AppOptions
    const char *fallback; // the default, as stored; read for a missing, empty or damaged value
    const char *fresh;    // what a fresh store is given at install, as stored; nullptr: nothing
    const char *control;  // objectName of the options dialog's control; nullptr: none
    int minimum = 0;      // Number, Colour and Choice: the values taken
    int maximum = 0;
};

// In a row's fallback or fresh text, stands for the application home (ending in "/").
inline constexpr char kHomeMark[] = "~~home/";

// Every row, in the order a fresh store lists them and the options dialog writes them.
std::span<const OptionRow> optionRows();
// The row stored under that key, or holding that field; nullptr when none is.
const OptionRow *findOptionRow(QAnyStringView key);
const OptionRow *findOptionRow(const OptionField &field);

// A row's default or fresh value, as stored, with the home put in.
QString optionDefaultText(const OptionRow &row);
QString optionFreshText(const OptionRow &row);
// A row's value in the record, spelt as it is stored.
QString optionText(const OptionRow &row, const AppOptions &o);
// Takes a stored text into the record. A text the row does not take (empty, not a number
// where one is expected, out of range, no file name) puts the default in and gives false.
bool setOptionFromText(const OptionRow &row, const QString &text, AppOptions &o);

// The row's value read from the store into the record, or its default.
void readOption(const OptionRow &row, AppOptions &o);
// The row's value written to the store; false when the store refuses it (a missing group
// is never created).
bool writeOption(const OptionRow &row, const AppOptions &o);

// A record holding every row's default.
AppOptions defaultOptions();

/*
 * Fills a whole options record from the store one row at a time, and writes back only the two
 * window-size rows.
 */
#include "app/AppOptions.h"
#include "app/OptionsTable.h"

void loadOptions(AppOptions &o)
{
    for (const OptionRow &row : optionRows())
        readOption(row, o);
}

void SaveWidthHeight(int widthTwips, int heightTwips)
{
    AppOptions o;
    o.WindowWidth = widthTwips;
    o.WindowHeight = heightTwips;
    // Both fields have rows in the table, so findOptionRow never returns nullptr here and the
    // dereference holds.
    for (int AppOptions::*field : {&AppOptions::WindowWidth, &AppOptions::WindowHeight})
        writeOption(*findOptionRow(field), o);
}

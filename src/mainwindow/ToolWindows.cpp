/*
 * Holds the one table of tool-window openers that the main window's commands call through.
 */
#include "mainwindow/ToolWindows.h"

ToolWindows &toolWindows()
{
    static ToolWindows windows;
    return windows;
}

#pragma once
#include <QString>
#include <functional>

// Opens a file, folder or address the way the desktop does. False when the desktop's
// opener could not be started (none is installed).
bool OpenWithShell(const QString &target);
// Opens a text file in the desktop's text editor.
void OpenInTextEditor(const QString &path);

// How a window opens a link or folder: the main window hands one down that also tells
// the user when the desktop has no opener.
using DesktopOpener = std::function<void(const QString &target)>;
// The status line for a target the desktop could not open.
QString CannotOpenText(const QString &target);

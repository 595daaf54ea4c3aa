#pragma once
#include <QString>

// Opens a file, folder or address the way the desktop does.
void OpenWithShell(const QString &target);
// Opens a text file in the desktop's text editor.
void OpenInTextEditor(const QString &path);

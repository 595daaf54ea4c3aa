#pragma once
#include <QString>

// The notes window's file: its text, one CR LF after it. Loading and saving are exact
// inverses, trailing empty lines included.
QString notesFile(); // "Notes" in the application home

struct NotesLoad {
    QString text; // lines joined by "\n", as a text box holds them
    bool ok = false; // false: the file exists but cannot be read, so it must not be overwritten
};

// Reads the notes; a missing file is created empty first.
NotesLoad LoadNotes(const QString &path);
// Writes the text (lines joined by "\n") with CR LF line ends and one CR LF after it.
bool SaveNotes(const QString &text, const QString &path);

#pragma once
#include <QStringList>

// What the two programs share: "tarvelo", which runs the headless commands on the core
// libraries alone, and "tarvelo-desktop", the windows, which "tarvelo" becomes for a
// desktop start or "play". A command line answered without windows never loads them.

// Keeps the libraries' own chatter (encoder statistics, muxer notes) from users; real
// failures reach them as the engine's error texts. TARVELO_FFMPEG_LOG keeps it.
void quietMediaLibraries();

// The words of a desktop start: "-st", Qt's own arguments and the files to add, "--"
// ending the options. Returns the first word that is none of these, or nullptr. A word
// that names no file is refused, so a mistyped command never opens the window in its place.
const char *readDesktopWords(int argc, char **argv, QStringList &files);

// Lines written to stdout that were lost (a full disk, a closed pipe) make a command fail
// that would otherwise look done.
int withOutputWritten(int status);

// Replaces this process by the desktop program with the same words: the one beside this
// program's file (a build), else the one installed under libexec. Returns only when it
// cannot, with the status 1 and the reason told.
int becomeDesktopProgram(char **argv);

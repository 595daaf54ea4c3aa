#pragma once
#include <QString>

// A folder text that ends in "/", the form every folder takes in this program.
QString WithSlash(QString folder);

// Where the application keeps its files on this machine.
namespace AppPaths {
// Writable application home, ending in "/": $TARVELO_HOME, else $XDG_DATA_HOME/tarvelo.
QString home();
// The INI file that stands for the settings root.
QString settingsFile();
// Read-only shipped data: the installed share/tarvelo, else the source tree's data/.
QString shippedDataDir();
// Per-user values ("last_path", "CaptureFile") live in the same file as the settings root.
}

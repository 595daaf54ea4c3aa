#pragma once
#include <QString>
#include <QStringList>
#include <optional>

// The words of "tarvelo convert", read.
struct ConvertArguments {
    bool help = false;
    bool version = false;
    QString scenario;   // empty: the application's default
    QString folder;     // empty: the most recent folder
    QString listFile;   // set: convert this list instead of files
    QStringList files;
    bool overwrite = false;
    bool verbose = false;
    bool resume = false; // the interrupted jobs, with their own rows, scenarios and folders
    QString resumeId;    // only the interrupted job of this name
    int jobs = 0;        // items converted side by side; 0 decides by the scenario
};

// Reads the words after the program's name, "convert" left out. A usage error gives
// nothing, with the reason in error.
std::optional<ConvertArguments> parseConvertArguments(const QStringList &words, QString &error);

// The command's help, its usage line naming "tarvelo convert".
QString convertHelpText();

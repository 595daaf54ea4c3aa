#pragma once
#include "startup/CommandDriver.h"
#include <QString>
#include <QStringList>
#include <optional>

// The words of "tarvelo convert", read.
struct ConvertArguments {
    QString scenario;   // empty: the application's default
    QString folder;     // empty: the most recent folder
    QString listFile;   // set: convert this list instead of files
    QStringList files;
    bool overwrite = false;
    bool resume = false; // the interrupted jobs, with their own rows, scenarios and folders
    QString resumeId;    // only the interrupted job of this name
    int jobs = 0;        // items converted side by side; 0 decides by the scenario
};

// The command's name, help, options and words, for the driver.
Command::Info convertCommandInfo();

// Reads the words the driver parsed. A usage error gives nothing, with the reason in error.
std::optional<ConvertArguments> readConvertArguments(const QCommandLineParser &parser, QString &error);

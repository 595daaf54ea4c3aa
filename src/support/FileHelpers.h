#pragma once
#include <QString>
#include <QStringList>

// Whole-file text and folder helpers. Files the application writes whole are replaced
// atomically, so a crash or a full disk never leaves a torn file.
bool IsFolder(const QString &path);
QString ReadTextFile(const QString &path);
// Text read as ReadTextFile reads a file's bytes: its encoding detected, CR LF line ends.
QString TextOfBytes(const QByteArray &bytes);
// Writes text + CR LF; returns false on failure (callers that keep quiet may ignore it).
bool SaveTextFile(const QString &text, const QString &path);
int MakeFolderPath(const QString &path);
bool IsValidFolderName(const QString &name);

// True when the path (wildcards allowed in the file name) names at least one normal,
// non-hidden file.
bool FileExists(const QString &path);
bool WriteTextFile(const QString &text, const QString &path);
QString FormatFileSize(double bytes);

// Recently used folders, one a line, newest first, at most 16.
QString pathHistoryFile();
QStringList LoadPathHistory();                 // creates the file empty when missing
void SavePathHistory(const QString &currentText);

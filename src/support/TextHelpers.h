#pragma once
#include <QDateTime>
#include <QString>

// Cutting names and paths, and times as seconds. Pure text functions; paths use "/".
QString FileExtension(const QString &name);
QString NameWithoutExtension(const QString &name);
QString FileNameOfPath(const QString &path);
QString FolderOfPath(const QString &path);

int TimeToSeconds(const QDateTime &time);
int TimeToSeconds(const QString &timeText);
QString SecondsToTimeText(int seconds);

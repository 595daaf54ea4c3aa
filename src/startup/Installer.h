#pragma once
#include <QString>
#include <QStringList>

// Sets up what the application needs before its first start: the settings store with
// its three groups, the application home with the shipped data, and the desktop entry
// and icon under the install prefix. Running it again changes nothing the user has.
struct InstallReport {
    bool ok = true;
    QStringList created;
    QStringList errors;
};

InstallReport runInstall(const QString &prefix);

// A short chime as a 16-bit mono PCM wave file.
QByteArray makeNotifyWave();

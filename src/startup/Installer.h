#pragma once
#include <QString>
#include <QStringList>

// Sets up what one user needs before the application's first start: the settings store
// with its three groups and the application home with the shipped data. Running it again
// changes nothing the user has. What the system holds for every user (the desktop entry,
// icon, manual page) is put in place by the build's install rules.
struct InstallReport {
    bool ok = true;
    QStringList created;
    QStringList errors;
};

InstallReport runInstall();

// A short chime as a 16-bit mono PCM wave file.
QByteArray makeNotifyWave();

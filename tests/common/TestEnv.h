#pragma once
#include <QString>
#include <QTemporaryDir>

// Gives a test its own application home and config folder, never the user's.
// Create one before anything reads the settings or the home.
class TestEnv {
public:
    TestEnv();
    QString home() const;         // ends in "/"
    QString configHome() const;
    QString settingsFile() const;
    QString path(const QString &relative) const { return home() + relative; }
    // Writes a settings file with the three groups, as the install step does.
    void writeSettings(const QString &iniText) const;

private:
    QTemporaryDir m_dir;
};

/*
 * Builds a private home and config tree inside a temporary folder, owned by the object, and points
 * the process environment at it, so every path the accessors return lies under that folder.
 */
#include "TestEnv.h"
#include <QDir>
#include <QFile>

TestEnv::TestEnv()
{
    QDir().mkpath(m_dir.path() + QStringLiteral("/home"));
    QDir().mkpath(m_dir.path() + QStringLiteral("/config/Quillbrook"));
    qputenv("TARVELO_HOME", (m_dir.path() + QStringLiteral("/home")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (m_dir.path() + QStringLiteral("/config")).toLocal8Bit());
}

QString TestEnv::home() const { return m_dir.path() + QStringLiteral("/home/"); }
QString TestEnv::configHome() const { return m_dir.path() + QStringLiteral("/config"); }
QString TestEnv::settingsFile() const { return configHome() + QStringLiteral("/Quillbrook/Tarvelo.conf"); }

void TestEnv::writeSettings(const QString &iniText) const
{
    QFile f(settingsFile());
    // Truncate replaces any earlier settings file; when the open fails nothing is written and no
    // error is reported.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(iniText.toUtf8());
}

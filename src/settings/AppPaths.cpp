/*
 * Works out the program's folders from environment variables, falling back to folders under the
 * user's home, and finds the read-only data folder by checking candidate places in turn. Every
 * folder returned ends in a slash through WithSlash.
 */
#include "settings/AppPaths.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

// Appends a slash only when one is missing, so calling it twice changes nothing; an empty text
// becomes "/".
QString WithSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

namespace {
QString envPath(const char *name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}
}

QString AppPaths::home()
{
    // An explicit home is used as given, without the program folder name that is added below for
    // the data-home case.
    const QString fromEnv = envPath("TARVELO_HOME");
    if (!fromEnv.isEmpty())
        return WithSlash(fromEnv);
    QString dataHome = envPath("XDG_DATA_HOME");
    if (dataHome.isEmpty())
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return WithSlash(dataHome) + QStringLiteral("tarvelo/");
}

QString AppPaths::settingsFile()
{
    QString configHome = envPath("XDG_CONFIG_HOME");
    if (configHome.isEmpty())
        configHome = QDir::homePath() + QStringLiteral("/.config");
    return WithSlash(configHome) + QStringLiteral("Quillbrook/Tarvelo.conf");
}

QString AppPaths::shippedDataDir()
{
    // Beside an installed binary first, so an installed copy never reads a source tree.
    const QString appDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (!appDir.isEmpty()) {
        const QString installed = QDir::cleanPath(appDir + QStringLiteral("/../share/tarvelo"));
        if (QFileInfo(installed + QStringLiteral("/Scens")).isDir())
            return WithSlash(installed);
    }
    // After the folder beside the binary comes the build-time install folder. The source tree is
    // the last resort and is returned without checking that it exists.
    if (QFileInfo(QStringLiteral(TARVELO_INSTALL_DATA_DIR "/Scens")).isDir())
        return WithSlash(QStringLiteral(TARVELO_INSTALL_DATA_DIR));
    return WithSlash(QStringLiteral(TARVELO_SOURCE_DATA_DIR));
}

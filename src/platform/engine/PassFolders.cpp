/*
 * Names first-pass folders after the process that makes them, and sweeps up those whose process is
 * gone. pathTemplate puts the process id between the prefix and the six characters QTemporaryDir
 * replaces. removeStale reads that id back from each folder of this user that matches the pattern.
 * It removes the folder only when kill with signal 0 reports that no such process exists.
 */
#include "platform/engine/PassFolders.h"

#include <cerrno>
#include <limits>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <signal.h>
#include <unistd.h>

namespace PassFolders {
namespace {
const QString Prefix = QStringLiteral("tarvelo-pass-");
}

QString pathTemplate(const QString &tempPath)
{
    return tempPath + QLatin1Char('/') + Prefix + QString::number(::getpid()) + QStringLiteral("-XXXXXX");
}

QStringList removeStale(const QString &tempPath)
{
    // The six characters after the last dash are the ones QTemporaryDir puts in place of XXXXXX.
    static const QRegularExpression name(QStringLiteral("^tarvelo-pass-(\\d+)-[^/]{6}$"));
    QStringList removed;
    const QFileInfoList folders = QDir(tempPath).entryInfoList({Prefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo &folder : folders) {
        const QRegularExpressionMatch match = name.match(folder.fileName());
        if (!match.hasMatch() || folder.ownerId() != ::getuid())
            continue;
        bool ok = false;
        // An id that does not parse or does not fit pid_t is skipped rather than signalled.
        const qint64 pid = match.captured(1).toLongLong(&ok);
        // A process that runs, or one this user may not signal, still owns its folder.
        if (!ok || pid <= 0 || pid > std::numeric_limits<pid_t>::max() || ::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        if (QDir(folder.filePath()).removeRecursively())
            removed << folder.fileName();
    }
    return removed;
}

} // namespace PassFolders

#include "platform/system/Shell.h"
#include "settings/AppPaths.h"
#include <QProcess>

// xdg-open is the desktop's own opener: folders go to the file manager, documents to
// their program, text files to the text editor. The target is one argument, never
// parsed by a shell.
bool OpenWithShell(const QString &target)
{
    if (target.isEmpty())
        return false;
    return QProcess::startDetached(QStringLiteral("xdg-open"), {target}, AppPaths::home());
}

void OpenInTextEditor(const QString &path)
{
    OpenWithShell(path);
}

QString CannotOpenText(const QString &target)
{
    return QStringLiteral("Cannot open ") + target + QStringLiteral(": the desktop has no program to open it (xdg-open).");
}

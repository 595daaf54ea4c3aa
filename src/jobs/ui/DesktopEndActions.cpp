/*
 * Carries out the end-of-job events on the desktop, each as a thin call into the shell, the sound
 * player, the notification service or the countdown window. The calls that can fail return an
 * empty string on success, or else the text to show the user.
 */
#include "jobs/ui/DesktopEndActions.h"
#include "jobs/ui/TurnOffCountdown.h"
#include "platform/system/Shell.h"
#include "settings/AppIdentity.h"

DesktopEndActions::DesktopEndActions(QWidget *owner)
    : m_owner(owner), m_notifier(appIdentity().Name, QDBusConnection::sessionBus())
{
}

void DesktopEndActions::playSound(const QString &file)
{
    m_sound.playAsync(file);
}

QString DesktopEndActions::openFolder(const QString &folder)
{
    return OpenWithShell(folder) ? QString() : CannotOpenText(folder);
}

QString DesktopEndActions::startNotice(const QString &commandLine)
{
    return StartDetachedCommand(commandLine) ? QString() : CannotStartNoticeText(commandLine);
}

void DesktopEndActions::showTurnOffCountdown(int seconds)
{
    ShowTurnOffCountdown(seconds, m_owner);
}

QString DesktopEndActions::notifyDesktop(const QString &summary, const QString &body, const QString &folder)
{
    // The notice's action opens the folder; the lambda holds its own copy of the path, so it stays
    // valid after this call returns.
    if (m_notifier.notify({summary, body, QStringLiteral("Open destination folder"), [folder] { OpenWithShell(folder); }}))
        return QString();
    return NoNotificationServiceText();
}

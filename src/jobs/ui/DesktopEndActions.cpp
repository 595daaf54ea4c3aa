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

void DesktopEndActions::openFolder(const QString &folder)
{
    OpenWithShell(folder);
}

void DesktopEndActions::startNotice(const QString &commandLine)
{
    StartDetachedCommand(commandLine);
}

void DesktopEndActions::showTurnOffCountdown(int seconds)
{
    ShowTurnOffCountdown(seconds, m_owner);
}

void DesktopEndActions::notifyDesktop(const QString &summary, const QString &body, const QString &folder)
{
    m_notifier.notify({summary, body, QStringLiteral("Open destination folder"), [folder] { OpenWithShell(folder); }});
}

#include "jobs/ui/DesktopEndActions.h"
#include "jobs/ui/frmTurnOff.h"
#include "platform/system/Shell.h"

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

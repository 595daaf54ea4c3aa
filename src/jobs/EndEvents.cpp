#include "jobs/EndEvents.h"
#include <QProcess>

void DoEndEvents(const EndEventChoices &choices, const QString &destinationFolder, bool jobFailed,
                 EndEventActions &actions)
{
    if (choices.PlaySound)
        actions.playSound(choices.PlayAtEndFile);
    if (choices.OpenDestinationFolder)
        actions.openFolder(destinationFolder);
    if (choices.NoticeApp)
        actions.startNotice(choices.AppNotice);
    if (!jobFailed && choices.TurnOffComputer)
        actions.showTurnOffCountdown(30);
}

bool StartDetachedCommand(const QString &commandLine)
{
    QStringList words = QProcess::splitCommand(commandLine);
    if (words.isEmpty())
        return false;
    const QString program = words.takeFirst();
    return QProcess::startDetached(program, words);
}

#include "jobs/EndEvents.h"
#include <QProcess>

void DoEndEvents(const EndEventChoices &choices, const QString &destinationFolder, const JobOutcome &outcome,
                 EndEventActions &actions)
{
    if (choices.PlaySound)
        actions.playSound(choices.PlayAtEndFile);
    // Beside the sound: both tell the user the job is over, whatever happens next.
    if (choices.DesktopNotice)
        actions.notifyDesktop(EndNoticeSummary(), EndNoticeBody(outcome), destinationFolder);
    if (choices.OpenDestinationFolder)
        actions.openFolder(destinationFolder);
    if (choices.NoticeApp)
        actions.startNotice(choices.AppNotice);
    if (!outcome.failed && choices.TurnOffComputer)
        actions.showTurnOffCountdown(30);
}

QString EndNoticeSummary()
{
    return QStringLiteral("Conversion finished");
}

QString EndNoticeBody(const JobOutcome &outcome)
{
    return QStringLiteral("%1 of %2 converted, %3 failed").arg(outcome.converted).arg(outcome.total).arg(outcome.failures);
}

bool StartDetachedCommand(const QString &commandLine)
{
    QStringList words = QProcess::splitCommand(commandLine);
    if (words.isEmpty())
        return false;
    const QString program = words.takeFirst();
    return QProcess::startDetached(program, words);
}

/*
 * Runs the end-of-job events through an EndEventActions implementation and builds the desktop
 * notice texts. DoEndEvents calls the chosen actions in a fixed order and collects the non-empty
 * failure texts they return. StartDetachedCommand launches a user command line without a shell.
 */
#include "jobs/EndEvents.h"
#include <QProcess>

QStringList DoEndEvents(const EndEventChoices &choices, const QString &destinationFolder, const JobOutcome &outcome,
                        EndEventActions &actions)
{
    QStringList unable;
    // Actions return an empty text on success, so only real failures reach the returned list.
    const auto note = [&unable](const QString &why) {
        if (!why.isEmpty())
            unable << why;
    };
    if (choices.PlaySound)
        actions.playSound(choices.PlayAtEndFile);
    // Beside the sound: both tell the user the job is over, whatever happens next.
    if (choices.DesktopNotice)
        note(actions.notifyDesktop(EndNoticeSummary(), EndNoticeBody(outcome), destinationFolder));
    if (choices.OpenDestinationFolder)
        note(actions.openFolder(destinationFolder));
    if (choices.NoticeApp)
        note(actions.startNotice(choices.AppNotice));
    // The countdown is the one event withheld when the job failed; it runs last because it returns
    // only when closed.
    if (!outcome.failed && choices.TurnOffComputer)
        actions.showTurnOffCountdown(30);
    return unable;
}

QString CannotStartNoticeText(const QString &commandLine)
{
    return QStringLiteral("Cannot start the notice application: ") + commandLine;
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
    // Words are split with shell-style quoting but no shell runs them. For example, "notify \"job
    // done\"" starts notify with the single argument "job done".
    QStringList words = QProcess::splitCommand(commandLine);
    if (words.isEmpty())
        return false;
    const QString program = words.takeFirst();
    return QProcess::startDetached(program, words);
}

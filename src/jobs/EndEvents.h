#pragma once
#include <QString>
#include <QStringList>

// What the user chose to happen when a job ends, and the option values the events use.
struct EndEventChoices {
    bool PlaySound = false;
    bool OpenDestinationFolder = false;
    bool TurnOffComputer = false;
    QString PlayAtEndFile;
    bool NoticeApp = false;
    QString AppNotice; // the user's own command line
    bool DesktopNotice = false;
};

// How a job went, for the events that tell of it.
struct JobOutcome {
    bool failed = false; // some run of the job failed
    int converted = 0;   // items (or runs) that gave their file
    int total = 0;       // items (or runs) of the job
    int failures = 0;    // items (or runs) that failed
};

// The desktop side of the end-of-job events; tests record the calls instead. The events
// that depend on something the desktop may lack return why they could not run, or an
// empty text when they did.
class EndEventActions {
public:
    virtual ~EndEventActions() = default;
    virtual void playSound(const QString &file) = 0;     // returns at once
    virtual QString openFolder(const QString &folder) = 0;
    virtual QString startNotice(const QString &commandLine) = 0;
    virtual void showTurnOffCountdown(int seconds) = 0;  // returns when the countdown closes
    // A desktop notification whose action opens the folder; returns at once.
    virtual QString notifyDesktop(const QString &summary, const QString &body, const QString &folder) = 0;
};

// The events of a job that was not aborted, in their fixed order. The notice program runs
// whenever it is set; the countdown only when no run of the job failed. Returns a log line
// for each event that could not run, so the job's log says what did not happen.
QStringList DoEndEvents(const EndEventChoices &choices, const QString &destinationFolder, const JobOutcome &outcome,
                        EndEventActions &actions);

// The log line of a notice program that could not be started.
QString CannotStartNoticeText(const QString &commandLine);

// The texts of the desktop notification.
QString EndNoticeSummary();
QString EndNoticeBody(const JobOutcome &outcome);

// Starts a command line detached from this process, split the way a shell splits words
// (no shell runs it). False when it is empty or could not be started.
bool StartDetachedCommand(const QString &commandLine);

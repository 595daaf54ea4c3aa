#pragma once
#include "jobs/EndEvents.h"
#include "jobs/RunPlan.h"
#include "support/Prompt.h"
#include <QObject>
#include <QTimer>
#include <functional>

class VideoEngine;
struct RunSettings;
struct RunTarget;

// One engine's run as a job follows it: the engine, and what the run in work has told.
// A job follows one; the batch job follows one a lane when it converts items side by side.
struct EngineRun {
    explicit EngineRun(VideoEngine &runEngine) : engine(runEngine) {}
    VideoEngine &engine;
    bool active = false;
    bool hadError = false;
    QString error; // why the run failed, in a line
    int errorCode = 0;
    QString warning;           // what the run warned of
    int SourceSeconds = 0;
    int RangeStartSeconds = 0; // where the run's positions start counting
    int RunSeconds = 0;        // what the time left counts towards
    int DoneSeconds = 0;       // converted so far, counted from RangeStartSeconds
    int ElapsedTicks = 0;
};

// What to do when a destination file exists already.
enum class OverwriteRule { Ask, Overwrite, Skip };

// What the converter, the splitter and the joiner jobs share: the displays they
// report, the time-left tick, the engine's error handling, the abort question and the
// overwrite question. A job drives the engine through its events; windows and the
// command line show what it reports through these signals.
class EngineJob : public QObject {
    Q_OBJECT
public:
    // The engine is not owned and must outlive the job. End-of-job events run only when
    // actions are given.
    EngineJob(VideoEngine &engine, EndEventActions *actions, QObject *parent = nullptr);

    // Asks "Abort operation?"; on Yes aborts. True when the user said Yes.
    bool askAbort();
    // Stops the job: the run in work ends it, without end-of-job events.
    virtual void abort();
    // Stops the job and waits for the run to end, its temporary file removed: for a
    // session or program that is ending.
    void stopNow();

    bool isRunning() const { return m_running; }
    bool jobFailed() const { return JobFailed; }
    bool abortRequested() const { return AbortRequested; }
    // What the job's runs warned of, one line each ("clip.avi: source ended at ...").
    const QStringList &warnings() const { return m_warnings; }
    // How the job went, counted in engine runs unless a job counts otherwise.
    virtual JobOutcome outcome() const { return {JobFailed, m_runsEnded - m_runsFailed, m_runsEnded, m_runsFailed}; }

    // The 1000 ms tick of the time-left display; public so a test can step it.
    virtual void tick();

    // The log line as shown: the local short date and time, ":" and the text.
    static QString LogLineText(const QString &text);
    // The caption that carries the job's percentage.
    static QString CaptionText(const QString &jobBarText);

signals:
    void logLine(const QString &text);
    void currentCaption(const QString &text);     // lblProgressCurrent
    void totalCaption(const QString &text);       // lblProgressTotal
    void currentBar(int percent, const QString &text);
    void jobBar(int value, int maximum, const QString &text);
    void timeLeft(const QString &text);           // "Time Left: h:mm:ss"
    // The whole job's time left and the clock time it ends, beside the item's; the batch
    // job reports it, and an empty text while nothing is known.
    void jobTimeLeft(const QString &text);
    void fps(const QString &text);                // "FPS:n"
    void errorLinkVisible(bool visible);          // lblError
    void windowCaption(const QString &text);
    void mainCaption(const QString &text);        // the main window's caption
    void runningChanged(bool running);
    // The job has ended; the end-of-job events, if any, have run.
    void finished(bool aborted);

protected:
    // Marks the job running with the flags of a new job cleared.
    void beginJob();
    // Back to idle: buttons, captions and, unless aborted, the end-of-job events.
    void endJob(const QString &destinationFolder);
    // Ends a start that was refused or failed before any run: idle again, no events.
    void stopJob();
    // Removes from a folder what runs and jobs that were killed left there (their
    // temporary files and work folders, no longer locked), each told in the log.
    void sweepInterrupted(const QString &folder);
    // Fails the job before a run that would write over a file the job reads.
    void refuseSourceDestination(const QString &destination);

    // Opens the whole source of the job's run. When it cannot be opened, "Error opening the
    // source file." goes to a box and the log and the job has failed; otherwise the time
    // left counts towards the source's length.
    bool openRunSource(const QString &path);
    // The overwrite question for an existing destination, or the rule's answer.
    PromptAnswer askOverwrite(const QString &destination) const;
    // Where the run writes, once any question about the file there is answered. The run
    // replaces only the file the user agreed to replace (under --overwrite, the one there
    // when the job was planned); anything else found there at its end is kept, and the
    // output takes the next free name.
    void setRunOutput(RunTarget &target, const PlannedOutput &planned) const;
    // Whether the rule for existing files applies to the file at the run's destination:
    // one that was there when the job was planned, or any that the user is asked about. A
    // file that came there since (another job's output, written into the same folder at the
    // same time) is not one the rule is about: the run keeps it and takes a free name.
    bool meetsExistingFile(const PlannedOutput &planned) const;
    // The name as the progress caption shows it: at most 50 characters and "...".
    static QString shownName(const QString &path);
    // A source the engine could not open, told with the file and the engine's reason: the
    // message box's text, the log's line, and the short text of the item's row.
    static QString openFailureMessage(const QString &path, const VideoEngine &engine);
    static QString openFailureLogText(const QString &path, const VideoEngine &engine);
    static QString openFailureRowText(const VideoEngine &engine);
    // The log line, the timer and the run of these settings on the run's engine. Nothing may
    // follow a call: the engine may finish the run, and the job, inside it.
    void startRun(EngineRun &run, const RunSettings &settings, const QString &logText);
    // After a run: time left zero, timer off, and the output check when asked for; true
    // when the run failed. run.error then tells why, in a line.
    bool finishRun(EngineRun &run, bool checkOutput);
    // The item's displays (bar, frames per second) only when itemShown; the job's always.
    void showProgress(EngineRun &run, int percent, int position, double framesPerSecond, int jobValue, int jobMaximum,
                      const QString &jobText, bool itemShown);
    // The run's time left, from the ticks it has run and the seconds it has done.
    static int secondsLeft(const EngineRun &run);
    static QString timeLeftText(int seconds);
    // Follows the events of a run's engine; the job's own run is followed from the start.
    void follow(EngineRun &run);
    // Carries out what a run reports (its log lines, captions, boxes, the job's failure)
    // in the order the job shows its items: at once, unless the job runs several items side
    // by side and an earlier one has not ended.
    virtual void inOrder(const EngineRun &run, const std::function<void()> &report);

    // Stops the work in hand after an abort request.
    virtual void stopRun();
    // Waits for the work in hand to end, its temporary files removed.
    virtual void releaseRuns();
    virtual void onDone(EngineRun &run) = 0;
    virtual void onProgress(EngineRun &run, int percent, int position, double framesPerSecond) = 0;
    // The engine reported an error for the run in work, before it is shown and logged.
    // A run's error, as its row should show it.
    virtual void onRunError(EngineRun &run, const QString &rowText);
    // A run kept in segments has finished one; a job that journals its runs notes it.
    virtual void onSegmentDone(EngineRun &, int) {}

    VideoEngine &m_engine;
    EngineRun m_run{m_engine}; // the job's own run, on m_engine
    EndEventActions *m_actions;
    EndEventChoices m_endEvents;
    OverwriteRule m_overwrite = OverwriteRule::Ask;
    QTimer Timer1;

    bool m_running = false;
    bool AbortRequested = false;
    bool JobFailed = false;
    bool ErrorBoxShown = false;
    // The job ended at an item boundary with items left for a later run: no end-of-job
    // events, and not called done.
    bool StoppedEarly = false;
    int m_runsEnded = 0, m_runsFailed = 0;
    QStringList m_warnings; // of the job, one line each, repeated at its end

private:
    void onError(EngineRun &run, int code, const QString &text);
};

// Nearest whole number, halves to even.
int RoundToWhole(double value);

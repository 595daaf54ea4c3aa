#pragma once
#include "jobs/EndEvents.h"
#include "jobs/OutputNames.h"
#include "scenarios/Scenario.h"
#include <QObject>
#include <QPointer>
#include <QTimer>

class VideoEngine;
class JobRows;

// What to do when a destination file exists already.
enum class OverwriteRule { Ask, Overwrite, Skip };

// One batch job, complete: it is logged in full when it starts.
struct BatchJobSetup {
    QString DestinationFolder; // ends in "/"
    QString ScenarioName;
    Scenario Settings;
    OverwriteRule Overwrite = OverwriteRule::Ask;
    EndEventChoices EndEvents;

    QString describe() const;
};

// Converts every row of a list, one after another, with one scenario into one folder,
// by driving a converter engine through its events. Free of windows: the converter window
// and the command line show what it reports through its signals; questions and boxes go
// through the prompt service.
class BatchJob : public QObject {
    Q_OBJECT
public:
    // How one item ended.
    enum class ItemEnding { Converted, Skipped, Failed, Aborted };
    Q_ENUM(ItemEnding)

    // Neither engine nor rows are owned; both must outlive the job. End-of-job events run
    // only when actions are given.
    BatchJob(VideoEngine &engine, JobRows &rows, EndEventActions *actions = nullptr,
               QObject *parent = nullptr);

    // Asks about a missing destination folder and creates it. False when the job must not
    // start; nothing of the job has changed then. Adds a final "/" to the folder.
    static bool CheckDestinationFolder(QString &folder);

    // Starts the job with the first row. The folder must exist.
    void start(const BatchJobSetup &setup);
    // Asks "Abort operation?"; on Yes aborts. True when the user said Yes.
    bool askAbort();
    // Stops the job: the engine's ConvertDone then ends it, without end-of-job events.
    void abort();
    // Stops the job and waits for the run to end, its temporary file removed: for a
    // session or program that is ending.
    void stopNow();

    bool isRunning() const { return m_running; }
    bool jobFailed() const { return JobFailed; }
    bool abortRequested() const { return AbortRequested; }
    int convertedCount() const { return m_converted; }
    int skippedCount() const { return m_skipped; }
    int failedCount() const { return m_failed; }
    int currentRow() const { return CurrentRow; }
    int rowCount() const;

    // The 1000 ms tick of the time-left display; public so a test can step it.
    void Timer1_Timer();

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
    void fps(const QString &text);                // "FPS:n"
    void errorLinkVisible(bool visible);          // lblError
    void windowCaption(const QString &text);
    void mainCaption(const QString &text);        // the main window's caption
    void runningChanged(bool running);
    // The job has ended; the end-of-job events, if any, have run.
    void finished(bool aborted);
    // One item has ended (row counts from 1). failure: why a Failed item failed, in a line;
    // for a Converted item, what the run warned of ("source ended at ..."), or empty.
    void itemEnded(int row, const QString &destination, BatchJob::ItemEnding ending, const QString &failure);

private:
    void ConvertNextItem();
    bool startItem();
    // An item that fails before any run starts: marked, logged and counted; the job goes on.
    void failWithoutRun(const QString &rowText, const QString &logText);
    void finishItem(bool checkOutput);
    // Counts the current item's ending and reports it.
    void endItem(ItemEnding ending, const QString &failure);
    void endJob();
    void onProgress(int percent, int position, double framesPerSecond);
    void onDone();
    void onError(int code, const QString &text);

    VideoEngine &m_engine;
    JobRows &m_rows;
    EndEventActions *m_actions;
    BatchJobSetup m_setup;
    QTimer Timer1;

    bool m_running = false;
    bool m_runActive = false;
    bool m_runHadError = false;
    QString m_runError;    // the engine's error of the current run, as a line
    QString m_destination; // of the current item
    int m_runErrorCode = 0;
    QString m_runWarning;  // what the current run warned of
    QStringList m_warnings; // of the job, one line per item
    OutputNames m_names;
    int CurrentRow = 1;
    bool AbortRequested = false;
    bool JobFailed = false;
    bool ErrorBoxShown = false;
    int SourceSeconds = 0;
    int RangeStartSeconds = 0; // where the run starts in the source
    int RunSeconds = 0;        // what the run converts: the range, or the source from its start
    int DoneSeconds = 0;       // converted so far, counted from the run's start
    int ElapsedTicks = 0;
    int m_converted = 0, m_skipped = 0, m_failed = 0;
};

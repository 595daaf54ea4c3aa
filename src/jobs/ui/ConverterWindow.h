#pragma once
#include "jobs/ui/JobWindow.h"
#include <functional>

#include "jobs/JobJournal.h"

class BatchJob;
class JobRows;

// The converter window: the user picks a folder and a scenario and watches the job run
// over every row of the items list. The job itself is a BatchJob; this window only
// shows it and passes the user's clicks on.
class ConverterWindow : public JobWindow {
    Q_OBJECT
public:
    // The rows and the engine are the window's for its lifetime; the engine is owned.
    // options: the colours, the end events ticked at first and the notice program.
    ConverterWindow(JobRows &rows, std::unique_ptr<VideoEngine> engine, const AppOptions &options,
                        QWidget *parent = nullptr);

    // The main window's scenario, which "Set as default" compares against.
    void setMainScenario(const QString &name);
    // Opens the scenario editor modally on the named scenario; returns when it closes.
    void setScenarioEditor(std::function<void(const QString &name)> openEditor);

    // Continues an interrupted job into its folder with its scenario, from its first row
    // not done, under the names it had claimed and in its own journal; the rows must be the job's.
    void resume(const JobJournalState &state, std::unique_ptr<JobJournal> journal);

    BatchJob &job() { return *m_batchJob; }

signals:
    void mainCaptionChanged(const QString &caption);
    // The main window's "Convert" button follows this.
    void convertEnabled(bool enabled);
    // "Set as default" chose this scenario for the main window's box as well.
    void defaultScenarioChanged(const QString &name);

private:
    void start() override;
    void startJob(const QVector<bool> &done, OverwriteRule overwrite, const QStringList &claimed = {});

    void showPaused(bool paused);

    JobRows &m_rows;
    BatchJob *m_batchJob = nullptr;
    QPushButton *cmdPause = nullptr;
    QPushButton *cmdStopAfter = nullptr;
    QString m_captionBeforePause;
    std::unique_ptr<JobJournal> m_journal; // of the job in hand
};

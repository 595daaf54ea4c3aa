/*
 * Builds the converter dialog on the shared JobWindow frame and drives a BatchJob from it. The
 * constructor creates the job, binds it to the frame's labels and bars, and adds Pause and Stop
 * After Item buttons ahead of Abort; the frame's hooks only re-emit this window's signals. Both
 * start and resume go through startJob, which checks the destination, reads the scenario and hands
 * the job its journal before starting it. A journal given to resume waits in m_journal until
 * startJob takes it back out; a plain start begins a new one.
 */
#include "jobs/ui/ConverterWindow.h"
#include "jobs/BatchJob.h"
#include "jobs/JobRows.h"
#include "jobs/ui/DesktopEndActions.h"
#include "platform/engine/VideoEngine.h"
#include "scenarios/ScenarioFiles.h"
#include "settings/AppPaths.h"
#include "support/Prompt.h"
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>

namespace {
// The window reports to the main window through its signals, so the frame's hooks only
// pass them on.
ConverterWindowHooks signalHooks(ConverterWindow *window)
{
    // mainScenario is read once here; later changes reach the window through setMainScenario.
    ConverterWindowHooks hooks;
    hooks.mainScenario = DefaultScenarioName();
    // The hooks are copied into this same window's frame, so the captured window pointer lives as
    // long as they do.
    hooks.setMainCaption = [window](const QString &caption) { emit window->mainCaptionChanged(caption); };
    hooks.setConvertEnabled = [window](bool enabled) { emit window->convertEnabled(enabled); };
    hooks.setMainScenario = [window](const QString &name) { emit window->defaultScenarioChanged(name); };
    return hooks;
}
}

ConverterWindow::ConverterWindow(JobRows &rows, std::unique_ptr<VideoEngine> engine, const AppOptions &options,
                                         QWidget *parent)
    : JobWindow({QStringLiteral("g_frmVideoConverter"), QString(), QStringLiteral("Video Converter"),
                 QStringLiteral("Destination Path:"), QStringLiteral("Converting Scenario:"), QStringLiteral("Start")},
                std::move(engine), options, signalHooks(this), parent),
      m_rows(rows)
{
    // The job has no Qt parent; the frame's destructor deletes it through m_job, which bindJob
    // sets on the next line.
    m_batchJob = new BatchJob(*m_engine, m_rows, m_endActions.get(), nullptr);
    bindJob(m_batchJob);
    // Beside Abort: a pause that keeps what is done, and an end at the next item boundary
    // that keeps the rest for a resume.
    cmdPause = new QPushButton(QStringLiteral("&Pause"), this);
    cmdPause->setObjectName(QStringLiteral("cmdPause"));
    cmdStopAfter = new QPushButton(QStringLiteral("S&top After Item"), this);
    cmdStopAfter->setObjectName(QStringLiteral("cmdStopAfter"));
    cmdStopAfter->setToolTip(QStringLiteral("End the job when the item in work is done; the other items wait for a resume"));
    // Both go in at Abort's index, Stop After first and then Pause, which leaves the order Pause,
    // Stop After, Abort.
    const int abortAt = buttonRow()->indexOf(cmdAbort);
    buttonRow()->insertWidget(abortAt, cmdStopAfter);
    buttonRow()->insertWidget(abortAt, cmdPause);
    // Once a stop at the item boundary is asked for, Stop After stays disabled for the rest of the
    // run; when the run ends, any pause caption is undone.
    const auto follow = [this](bool running) {
        cmdPause->setEnabled(running);
        cmdStopAfter->setEnabled(running && !m_batchJob->stopsAfterItem());
        if (!running)
            showPaused(false);
    };
    // Called once with false so both buttons start disabled before any run.
    follow(false);
    connect(m_batchJob, &EngineJob::runningChanged, this, follow);
    connect(m_batchJob, &BatchJob::pausedChanged, this, &ConverterWindow::showPaused);
    cmdPause->setToolTip(QStringLiteral("Pause or resume the job (Ctrl+P)"));
    // The click toggles on the job's own paused state, not on the caption; the caption follows
    // through pausedChanged.
    connect(cmdPause, &QPushButton::clicked, this, [this] { m_batchJob->isPaused() ? m_batchJob->resume() : m_batchJob->pause(); });
    // The shortcut goes through the button, so a disabled Pause button also makes Ctrl+P do
    // nothing.
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), this), &QShortcut::activated, cmdPause, [this] {
        if (cmdPause->isEnabled())
            cmdPause->click();
    });
    connect(cmdStopAfter, &QPushButton::clicked, this, [this] {
        m_batchJob->stopAfterItem();
        cmdStopAfter->setEnabled(false);
    });
    connect(lblScenInfo, &QLabel::linkActivated, this, [this] { openEditorOn(cboScens); });
    // The total line starts as 0 done of all rows, e.g. "Total (0/12)" for 12 rows; loadProperties
    // also fills the page and the log.
    loadProperties(QStringLiteral("Total (0/%1)").arg(m_rows.count()), m_rows.count());
}

void ConverterWindow::showPaused(bool paused)
{
    // The button's text marks the state on show, so a repeat of the same state, such as false when
    // never paused, changes nothing and does not overwrite the saved caption.
    if (paused == (cmdPause->text() == QLatin1String("&Resume")))
        return;
    cmdPause->setText(paused ? QStringLiteral("&Resume") : QStringLiteral("&Pause"));
    // The item's caption says so while paused, and comes back after.
    if (paused)
        m_captionBeforePause = lblProgressCurrent->text();
    // Example: the caption "Item 2" becomes "Paused - Item 2", and resuming restores "Item 2"
    // unless the job has sent a new caption meanwhile.
    lblProgressCurrent->setText(paused ? QStringLiteral("Paused - ") + m_captionBeforePause : m_captionBeforePause);
}

void ConverterWindow::setMainScenario(const QString &name)
{
    m_mainScenario = name;
    // Re-checks whether Set as default applies to the scenario now chosen.
    SetDefaultFormatEna();
}

void ConverterWindow::setScenarioEditor(std::function<void(const QString &)> openEditor)
{
    m_hooks.openScenarioEditor = std::move(openEditor);
}

void ConverterWindow::start()
{
    // A fresh run: no rows marked done, no claimed names, and the user is asked before a file is
    // overwritten.
    startJob({}, OverwriteRule::Ask);
}

void ConverterWindow::resume(const JobJournalState &state, std::unique_ptr<JobJournal> journal)
{
    txtToPath->setEditText(state.DestinationFolder);
    // The folder is set before the scenario is checked, so it stays in the box even when the
    // resume stops here.
    const int index = cboScens->findText(state.ScenarioName);
    if (index < 0) {
        showMessage(QStringLiteral("The converting scenario \"%1\" of the interrupted job no longer exists.")
                        .arg(state.ScenarioName));
        return;
    }
    cboScens->setCurrentIndex(index);
    // Held only until startJob moves it into its local journal.
    m_journal = std::move(journal);
    startJob(state.Done, state.Overwrite, state.Destinations);
}

void ConverterWindow::startJob(const QVector<bool> &done, OverwriteRule overwrite, const QStringList &claimed)
{
    // A resumed job goes on in its own journal; a new one starts its own.
    std::unique_ptr<JobJournal> journal = std::move(m_journal);
    // The folder a job writes to is the one offered next time, created or not.
    const QString folder = readyDestination();
    // An empty result means the folder check failed and nothing starts.
    if (folder.isEmpty())
        return;
    // A scenario that does not load has shown the parser's box; it never runs.
    const std::optional<Scenario> settings = ReadScenario(cboScens->currentText(), m_engine.get());
    if (!settings)
        return;
    // Running a scenario also makes it the default, as the Set as default link would.
    SetAsDefault();
    BatchJobSetup setup;
    setup.DestinationFolder = folder;
    setup.ScenarioName = cboScens->currentText();
    setup.Settings = *settings;
    setup.EndEvents = endEventChoices();
    setup.Overwrite = overwrite;
    // A resumed job's journal is reused; otherwise a new one begins in the program's home folder.
    // The job gets only a raw pointer, so m_journal must stay alive for the run.
    m_journal = journal ? std::move(journal) : JobJournal::begin(AppPaths::home());
    m_batchJob->setJournal(m_journal.get());
    m_batchJob->start(setup, done, claimed);
}

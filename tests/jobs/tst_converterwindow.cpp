/*
 * Qt Test cases that drive a ConverterWindow only through its child widgets, looked up by object
 * name, and check captions, labels, signals caught with QSignalSpy and the progress text written
 * back into the rows. Each case builds a TestEnv holding the settings and scenario files, then
 * hands the window a FakeEngine through a unique_ptr, keeping a raw pointer to it. The case then
 * moves the run along by emitting the engine's ConvertProgress, ConvertError and ConvertDone
 * signals itself. ScriptedPrompt answers the window's message boxes from its queued answers and
 * records what was shown, so answers must be queued before the click that asks. One case instead
 * runs the window modally through ShowConverterWindow with a real clip and closes it from timers.
 */
#include "Controls.h"
#include "FakeEngine.h"
#include "JobMedia.h"
#include "ScriptedPrompt.h"
#include "TestEnv.h"
#include "TestItems.h"
#include "app/AppOptions.h"
#include "jobs/BatchJob.h"
#include "jobs/JobRows.h"
#include "jobs/ui/ShowConverterWindow.h"
#include "jobs/ui/ConverterWindow.h"
#include "items/ItemsGridRows.h"
#include "scenarios/ScenarioFiles.h"
#include "support/FileHelpers.h"
#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest>

namespace {
// The main window's grid as the converter sees it, held in memory.
class MemoryGrid final : public ItemsGridRows {
public:
    // Rows are held by value, so the converter's setRow and setRowProgress calls are what the test
    // later reads back through row().
    explicit MemoryGrid(QVector<ItemRow> rows) : m_rows(std::move(rows)) {}
    int rowCount() const override { return int(m_rows.size()); }
    ItemRow row(int r) const override { return m_rows.at(r); }
    void setRow(int r, const ItemRow &row) override { m_rows[r] = row; }
    // The bool argument is ignored; only the text is stored, which is all convertButtonComesBack
    // checks.
    void setRowProgress(int row, const QString &text, bool) override { m_rows[row].Progress = text; }
    // Reports success without writing anything, so no save step can fail this grid.
    bool SaveGridToFile() override { return true; }

private:
    QVector<ItemRow> m_rows;
};

// Settings with two scenarios; "A General" is the default.
void writeTwoScenarios(const TestEnv &env)
{
    // The ini text gives an empty Events section and the tags section, with the space in its name
    // written as %20 the way QSettings encodes it.
    env.writeSettings("[General]\nMainScen=A General\n[Events]\n[IDv%20Tags]\n");
    // The scenario folder is made first so the two scenario files have somewhere to go.
    QDir().mkpath(ScenarioFolder());
    WriteScenarioFile(Scenario{}, "A General");
    // The second scenario is an mp3 one, so the cases that switch or resume with "Video MP3" get a
    // scenario that differs from the default.
    WriteScenarioFile(mp3Scenario(), "Video MP3");
}

// The ways a user tries to leave the window; true when it is still open afterwards.
bool staysOpen(ConverterWindow &w, const QString &way)
{
    // Each way takes a different exit route: Escape goes through key handling, reject() skips the
    // close event, and close() goes through it.
    if (way == QLatin1String("escape"))
        QTest::keyClick(&w, Qt::Key_Escape);
    else if (way == QLatin1String("reject"))
        static_cast<QDialog &>(w).reject(); // as the dialog machinery calls it
    else
        w.close();
    // Read straight after the attempt with no event loop spin, so only a synchronous refusal keeps
    // this true.
    return w.isVisible();
}

// A converter window with one item whose run has started and waits for the test.
struct StartedWindow {
    // Declared first, so the settings environment exists before the constructor writes scenarios,
    // and it is destroyed only after the window.
    TestEnv env;
    ScriptedPrompt prompt;
    ItemRowList rows{QVector<ItemRow>{item("a.avi")}};
    // Ownership passes to the window at construction; this pointer stays usable only while window
    // lives.
    FakeEngine *engine = new FakeEngine;
    // Declared last, so it is destroyed first, before the prompt, rows and env that it uses.
    std::unique_ptr<ConverterWindow> window;

    StartedWindow()
    {
        writeTwoScenarios(env);
        // An empty start handler leaves the run waiting, so each case decides when it ends by
        // emitting ConvertDone.
        engine->onStart = [](FakeEngine &) {};
        window = std::make_unique<ConverterWindow>(rows, std::unique_ptr<VideoEngine>(engine), AppOptions{});
        // The home folder exists, so Start asks no create-folder question and no prompt answer is
        // needed.
        child<QComboBox>(*window, "txtToPath")->setEditText(env.home());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Clicked last, so the run has already begun when the constructor returns.
        child<QPushButton>(*window, "cmdStart")->click();
    }
};
}

// Each private slot is one test; slots ending in _data supply rows for the slot of the same name.
class TestConverterWindow : public QObject {
    Q_OBJECT
private slots:
    void opensWithItsControls()
    {
        TestEnv env;
        // MainScen names "Video MP3" and both event boxes are on, so after loadOptions the combo
        // and the two check boxes must show those settings.
        env.writeSettings("[General]\nMainScen=Video MP3\n[Events]\nchkPlaySound=1\nchkDesktopNotice=1\n[IDv%20Tags]\n");
        QVERIFY(QDir().mkpath(ScenarioFolder()));
        QVERIFY(WriteScenarioFile(Scenario{}, "A General"));
        QVERIFY(WriteScenarioFile(Scenario{}, "Video MP3"));
        AppOptions options;
        loadOptions(options);
        ItemRowList rows({item("a.avi"), item("b.avi")});
        auto *engine = new FakeEngine;
        ConverterWindow w(rows, std::unique_ptr<VideoEngine>(engine), options);

        QCOMPARE(w.windowTitle(), QString("(0 %) Tarvelo 1.0"));
        QCOMPARE(child<QComboBox>(w, "cboScens")->currentText(), QString("Video MP3"));
        QVERIFY(!child<QLabel>(w, "lblSetAsDefaultFormat")->isEnabled());
        const QStringList history = LoadPathHistory();
        // Falls back to the home folder when the saved path history is empty.
        QCOMPARE(child<QComboBox>(w, "txtToPath")->currentText(), history.value(0, env.home()));
        // Counts both rows before anything has run.
        QCOMPARE(child<QLabel>(w, "lblProgressTotal")->text(), QString("Total (0/2)"));
        QCOMPARE(child<QLabel>(w, "lblTimeLeft")->text(), QString("Time Left: 00:00:00"));
        QCOMPARE(child<QLabel>(w, "lblFPS")->text(), QString("FPS:0"));
        QCOMPARE(child<QProgressBar>(w, "XP_ProgressBarCurrent")->format(), QString("0 %"));
        QCOMPARE(child<QPushButton>(w, "cmdSelectPath")->toolTip(), QString("Select a new directory"));
        QVERIFY(child<QPushButton>(w, "cmdStart")->isDefault());
        QVERIFY(!child<QPushButton>(w, "cmdAbort")->isEnabled());
        QVERIFY(child<QLabel>(w, "lblError")->isHidden());
        QVERIFY(child<QCheckBox>(w, "chkPlaySound")->isChecked());
        QVERIFY(child<QCheckBox>(w, "chkDesktopNotice")->isChecked());
        QVERIFY(!child<QCheckBox>(w, "chkTurnOffComputer")->isChecked());
        auto *tabs = child<QTabWidget>(w, "cTabControl1");
        QCOMPARE(tabs->tabText(0), QString("Properties"));
        QCOMPARE(tabs->tabText(1), QString("Log"));
        QCOMPARE(tabs->currentIndex(), 0);
        // Lines carry a prefix, so only their endings are compared, and the middle line is not
        // checked.
        const QStringList log = child<QPlainTextEdit>(w, "txtLog")->toPlainText().split('\n', Qt::SkipEmptyParts);
        QCOMPARE(log.size(), 3);
        QVERIFY(log[0].endsWith(":Loading properties..."));
        QVERIFY(log[2].endsWith(":2 items to convert."));
        // Only looked up; no property of these three widgets is compared.
        for (const char *name : {"lblOpenDestinationDestinationFolder", "lblScenInfo", "cmdEditScen"})
            child<QWidget>(w, name);
        // setCurrentText does not emit activated, so the signal is emitted by hand to make the
        // window react to the new choice.
        child<QComboBox>(w, "cboScens")->setCurrentText("A General");
        emit child<QComboBox>(w, "cboScens")->activated(0);
        QVERIFY(child<QLabel>(w, "lblSetAsDefaultFormat")->isEnabled());

        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The screenshot is taken only when the variable names a folder; otherwise the case just
        // ends.
        const QString png = qEnvironmentVariable("TARVELO_SHOT_DIR");
        if (!png.isEmpty())
            w.grab().save(png + "/converter.png");
    }

    // A job from the window: buttons and main-window hooks follow it, closing is refused
    // while it runs, and the log shows its lines.
    void runsAJob()
    {
        TestEnv env;
        // No MainScen is set here, unlike the other cases.
        env.writeSettings("[General]\n[Events]\n[IDv%20Tags]\n");
        QVERIFY(QDir().mkpath(ScenarioFolder()));
        QVERIFY(WriteScenarioFile(Scenario{}, "A General"));
        ScriptedPrompt prompt;
        ItemRowList rows({item("a.avi"), item("b.avi")});
        auto *engine = new FakeEngine;
        engine->onStart = [](FakeEngine &) {};
        ConverterWindow w(rows, std::unique_ptr<VideoEngine>(engine), AppOptions{});
        QSignalSpy convert(&w, &ConverterWindow::convertEnabled);
        QSignalSpy mainCaption(&w, &ConverterWindow::mainCaptionChanged);
        QSignalSpy defaults(&w, &ConverterWindow::defaultScenarioChanged);
        // The out folder does not exist yet, so Start first asks to create it; the queued Yes
        // answers that question.
        child<QComboBox>(w, "txtToPath")->setEditText(env.path("out"));
        prompt.answers = {PromptAnswer::Yes};
        w.show();
        child<QPushButton>(w, "cmdStart")->click();

        // The message uses the path with a trailing slash and a CRLF between its two sentences.
        QCOMPARE(prompt.shown[0].text, "The folder " + env.path("out/") + " not exist.\r\nWould you like to create it?");
        QVERIFY(QFileInfo(env.path("out")).isDir());
        // Starting emits defaultScenarioChanged exactly once.
        QCOMPARE(defaults.size(), 1);
        QVERIFY(w.job().isRunning());
        QCOMPARE(convert.last()[0].toBool(), false);
        QVERIFY(!child<QPushButton>(w, "cmdStart")->isEnabled());
        QVERIFY(child<QPushButton>(w, "cmdAbort")->isEnabled());
        // close() returns false while the job runs, and the window stays visible.
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());

        // The first of two items is at 50 %, so the overall bar shows (0 + 50) / 2 = 25 %, and the
        // title and the main caption signal carry the same figure.
        emit engine->ConvertProgress(50, 5, 30);
        QCOMPARE(child<QProgressBar>(w, "XP_ProgressBar1")->format(), QString("25 %"));
        QCOMPARE(child<QProgressBar>(w, "XP_ProgressBarCurrent")->format(), QString("50 %"));
        QCOMPARE(child<QLabel>(w, "lblFPS")->text(), QString("FPS:30"));
        QCOMPARE(w.windowTitle(), QString("(25 %) Tarvelo 1.0"));
        QCOMPARE(mainCaption.last()[0].toString(), QString("(25 %) Tarvelo 1.0"));
        emit engine->ConvertError(9, "Error in muxer\r\ndetail");
        // With no output file left behind, the ConvertDone that follows ends the first item as an
        // error rather than as done.
        engine->clearWrittenFile();
        emit engine->ConvertDone();
        QVERIFY(child<QLabel>(w, "lblError")->isVisible());
        // After the first item ends, the total reads 2/2 while the second is under way.
        QCOMPARE(child<QLabel>(w, "lblProgressTotal")->text(), QString("Total (2/2)"));
        // An empty file at the second item's destination is created so that its ConvertDone counts
        // as produced output and the job finishes.
        QFile(engine->lastRun().DestinationFile).open(QIODevice::WriteOnly);
        emit engine->ConvertDone();

        QVERIFY(!w.job().isRunning());
        // The convert signal goes back to true and the main caption loses its percentage once the
        // job has ended.
        QCOMPARE(convert.last()[0].toBool(), true);
        QCOMPARE(mainCaption.last()[0].toString(), QString("Tarvelo 1.0"));
        QVERIFY(child<QPushButton>(w, "cmdExit")->isEnabled());
        QCOMPARE(child<QLabel>(w, "lblProgressCurrent")->text(), QString("Ready"));
        const QString log = child<QPlainTextEdit>(w, "txtLog")->toPlainText();
        // Checks the error line written for code 9 as it appears in the log.
        QVERIFY(log.contains(": in muxer (9)\n"));
        QVERIFY(log.contains(": - Opening b.avi\n"));
        // The failed first row keeps the error code in its progress text.
        QCOMPARE(rows.rows()[0].Progress, QString("Conversion Error (9)"));
        const QString shots = qEnvironmentVariable("TARVELO_SHOT_DIR");
        if (!shots.isEmpty()) {
            child<QTabWidget>(w, "cTabControl1")->setCurrentIndex(1);
            w.grab().save(shots + "/converter-after-job.png");
        }
        // With no job running, close now succeeds.
        QVERIFY(w.close());
    }

    // A resumed job goes on in its own journal, into the names it claimed, with its rows not
    // done; its journal goes when it ends. A job started afresh in the window has its own.
    void resumesAnInterruptedJob()
    {
        TestEnv env;
        writeTwoScenarios(env);
        ScriptedPrompt prompt;
        const QString out = env.path("out/");
        QVERIFY(QDir().mkpath(out));
        JobJournalState state;
        state.ScenarioName = QStringLiteral("Video MP3");
        state.DestinationFolder = out;
        // Skip is the overwrite rule saved in the journal, so the resumed run must reuse the
        // claimed names rather than look for fresh ones.
        state.Overwrite = OverwriteRule::Skip;
        state.Rows = {item("a.avi"), item("b.avi"), item("c.avi")};
        // The first row is already done, so only b.avi and c.avi should be converted.
        state.Done = {true, false, false};
        state.Destinations = {out + "a.mp3", out + "b (2).mp3", out + "c.mp3"};
        QString path;
        {
            // The journal object is dropped at the end of this block without the job ending, which
            // leaves its file behind as an interrupted job.
            const std::unique_ptr<JobJournal> killed = JobJournal::begin(env.home());
            QVERIFY(killed->write(state));
            path = killed->path();
        }
        QCOMPARE(JobJournal::interrupted(env.home()), QStringList{path});
        // takeOver hands back a journal for the same path; the QVERIFY below stops the case if it
        // returns null.
        std::unique_ptr<JobJournal> journal = JobJournal::takeOver(path);
        QVERIFY(journal);

        ItemRowList rows(state.Rows);
        auto *engine = new FakeEngine;
        QStringList written;
        bool journalKept = true;
        // Each start records its destination, checks that the journal file still exists, and
        // finishes at once with output, so the run advances by itself.
        engine->onStart = [&](FakeEngine &e) {
            written << e.lastRun().DestinationFile;
            journalKept = journalKept && QFileInfo::exists(path);
            e.finishWithOutput();
        };
        ConverterWindow w(rows, std::unique_ptr<VideoEngine>(engine), AppOptions{});
        w.show();
        w.resume(state, std::move(journal));
        // QTRY_VERIFY polls with the event loop running, since the items finish one after another.
        QTRY_VERIFY(!w.job().isRunning());
        QCOMPARE(written, (QStringList{out + "b (2).mp3", out + "c.mp3"}));
        QVERIFY(journalKept);
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(JobJournal::interrupted(env.home()), QStringList());
        // The jobs folder under home must be left empty once the resumed job ends.
        QCOMPARE(QDir(env.path("jobs")).entryList(QDir::Files), QStringList());
        QVERIFY(w.close());
    }

    // While a job runs, and after Abort until the engine's ConvertDone, no way out closes
    // the window or stops the job; once the run has ended, every way does.
    void leavingIsRefusedUntilTheRunEnds()
    {
        const QStringList ways{"escape", "reject", "close"};
        // A fresh StartedWindow is built for each way, so no state carries over from the previous
        // way.
        for (const QString &way : ways) {
            StartedWindow started;
            ConverterWindow &w = *started.window;
            FakeEngine *engine = started.engine;
            ScriptedPrompt &prompt = started.prompt;
            ItemRowList &rows = started.rows;
            QVERIFY(w.job().isRunning());

            // No answer is queued yet, so whatever the prompt returns for an empty queue must not
            // abort: the run and the window both stay.
            QVERIFY2(staysOpen(w, way), qPrintable(way));
            QVERIFY(w.job().isRunning());
            QVERIFY(!engine->calls.contains("abort"));

            prompt.answers = {PromptAnswer::Yes};
            child<QPushButton>(w, "cmdAbort")->click();
            QVERIFY(engine->calls.contains("abort"));
            // Exit stays disabled after Abort until the engine reports ConvertDone.
            QVERIFY(!child<QPushButton>(w, "cmdExit")->isEnabled());
            QVERIFY2(staysOpen(w, way), qPrintable(way));
            QVERIFY(w.job().isRunning());

            // No output file, so the row reads "Aborted." once ConvertDone arrives.
            engine->clearWrittenFile();
            emit engine->ConvertDone();
            QVERIFY(!w.job().isRunning());
            QVERIFY(child<QPushButton>(w, "cmdExit")->isEnabled());
            // With the run ended, the same way now closes the window.
            QVERIFY2(!staysOpen(w, way), qPrintable(way));
            QCOMPARE(rows.rows()[0].Progress, QString("Aborted."));
        }
    }

    // Pause (Ctrl+P) holds the run and reads Resume, the caption saying so; Resume lets it
    // go on. "Stop After Item" ends the job when the item is done, and both buttons rest
    // while no job runs.
    void pauseAndStopAfterItem()
    {
        StartedWindow started;
        ConverterWindow &w = *started.window;
        FakeEngine *engine = started.engine;
        auto *pause = child<QPushButton>(w, "cmdPause");
        auto *stopAfter = child<QPushButton>(w, "cmdStopAfter");
        auto *caption = child<QLabel>(w, "lblProgressCurrent");
        QVERIFY(pause->isEnabled());
        QVERIFY(stopAfter->isEnabled());
        // The caption is saved during the run so the "Paused - " prefix can be compared against it
        // exactly.
        const QString converting = caption->text();

        // The window must be active for the Ctrl+P shortcut to reach it.
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(&w, Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(engine->calls.count("pause"), 1);
        QVERIFY(w.job().isPaused());
        QCOMPARE(pause->text(), QString("&Resume"));
        QCOMPARE(caption->text(), "Paused - " + converting);
        pause->click();
        QCOMPARE(engine->calls.count("resume"), 1);
        QCOMPARE(pause->text(), QString("&Pause"));
        QCOMPARE(caption->text(), converting);

        stopAfter->click();
        QVERIFY(w.job().stopsAfterItem());
        QVERIFY(!stopAfter->isEnabled());
        // The destination file is made so this item ends as done rather than as an error.
        makeFile(engine->lastRun().DestinationFile);
        emit engine->ConvertDone();
        // The job has ended, so Pause and Stop After Item both go disabled.
        QVERIFY(!w.job().isRunning());
        QVERIFY(!pause->isEnabled());
        QVERIFY(!stopAfter->isEnabled());
        QCOMPARE(started.rows.rows()[0].Progress, QString("Done."));
    }

    // Escape or the title bar's close box during a job asks, as Abort does, whether to
    // abort; Yes stops the run and the caption no longer shows a percentage.
    void leavingARunningJobOffersToAbort_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Escape") << "escape";
        QTest::newRow("close box") << "close";
        QTest::newRow("Abort") << "abort";
    }
    void leavingARunningJobOffersToAbort()
    {
        QFETCH(QString, way);
        StartedWindow started;
        ConverterWindow &w = *started.window;
        FakeEngine *engine = started.engine;
        ScriptedPrompt &prompt = started.prompt;
        ItemRowList &rows = started.rows;
        // With one item at 40 %, the title shows 40 %.
        emit engine->ConvertProgress(40, 4, 25);
        QCOMPARE(w.windowTitle(), QString("(40 %) Tarvelo 1.0"));

        prompt.answers = {PromptAnswer::Yes};
        if (way == QLatin1String("abort"))
            child<QPushButton>(w, "cmdAbort")->click();
        else
            QVERIFY(staysOpen(w, way));
        // The confirmation text is compared exactly, including the 33 trailing spaces.
        QCOMPARE(prompt.texts(), QStringList{"Abort operation?" + QString(33, ' ')});
        QVERIFY(engine->calls.contains("abort"));
        // The title drops its percentage as soon as Yes is given, before the engine reports
        // ConvertDone.
        QCOMPARE(w.windowTitle(), QString("Tarvelo 1.0"));
        engine->clearWrittenFile();
        emit engine->ConvertDone();
        QCOMPARE(rows.rows()[0].Progress, QString("Aborted."));
        QCOMPARE(w.windowTitle(), QString("Tarvelo 1.0"));
    }

    // However the window was used, the main window's "Convert" button is enabled once it
    // has closed. The window runs modally with a real engine, as from the main window.
    void convertButtonComesBack_data()
    {
        QTest::addColumn<bool>("abortMidJob");
        QTest::newRow("left untouched") << false;
        QTest::newRow("aborted mid-job") << true;
    }
    void convertButtonComesBack()
    {
        QFETCH(bool, abortMidJob);
        TestEnv env;
        writeTwoScenarios(env);
        // The stored default is set to the same name that the hooks pass as the main scenario.
        SetDefaultScenarioName("Video MP3");
        ScriptedPrompt prompt;
        // The case is skipped when no clip can be made.
        if (!makeClip(env.path("long.avi"), 20))
            QSKIP("the ffmpeg program is needed to make test clips");
        ItemRow row = item("long.avi");
        row.Source = env.path("long.avi");
        MemoryGrid grid({row});
        QList<bool> convertEnabled;
        ConverterWindowHooks hooks;
        hooks.mainScenario = "Video MP3";
        // Every call is recorded in order, so the checks can look at the last value and at whether
        // false ever came.
        hooks.setConvertEnabled = [&](bool on) { convertEnabled << on; };

        bool refusedWhileAborting = false;
        QTimer closer;
        // ShowConverterWindow blocks in the modal loop, so this zero-delay shot runs inside that
        // loop and finds the window as the active modal widget.
        QTimer::singleShot(0, [&] {
            auto *w = qobject_cast<ConverterWindow *>(QApplication::activeModalWidget());
            if (!w)
                return;
            auto *exit = child<QPushButton>(*w, "cmdExit");
            if (abortMidJob) {
                child<QComboBox>(*w, "txtToPath")->setEditText(env.path("out/"));
                // Answers are taken in order: the first creates the missing out folder, the second
                // confirms the abort.
                prompt.answers = {PromptAnswer::Yes, PromptAnswer::Yes}; // create the folder, abort
                child<QPushButton>(*w, "cmdStart")->click();
                child<QPushButton>(*w, "cmdAbort")->click();
                w->close();
                // Recorded here because close() during a pending abort must leave the window
                // visible.
                refusedWhileAborting = w->isVisible();
            }
            // Exit as soon as it can be pressed; a window that never lets go fails below.
            QObject::connect(&closer, &QTimer::timeout, w, [w, exit] {
                if (exit->isEnabled())
                    exit->click();
            });
            closer.start(20);
            // A last resort after 60000 ms keeps the case from hanging if Exit never enables; tied
            // to w, it is dropped if the window is gone.
            QTimer::singleShot(60000, w, [w] { w->done(QDialog::Rejected); });
        });
        // Returns only once the window has closed.
        ShowConverterWindow(nullptr, grid, AppOptions{}, hooks);
        // The timer outlives the window, so it is stopped before the checks.
        closer.stop();

        QVERIFY(!convertEnabled.isEmpty());
        QCOMPARE(convertEnabled.last(), true);
        if (abortMidJob) {
            QVERIFY(refusedWhileAborting);
            QVERIFY(convertEnabled.contains(false));
            QCOMPARE(grid.row(0).Progress, QString("Aborted."));
        }
    }

    // The scenario editor may change the main window's choice; the converter then takes
    // that choice, and its "Set as default" step writes it rather than the name it had.
    void editorChangesTheDefault()
    {
        TestEnv env;
        writeTwoScenarios(env);
        ItemRowList rows({item("a.avi")});
        ConverterWindow w(rows, std::make_unique<FakeEngine>(), AppOptions{});
        // The main window's choice starts as "A General", which is what the editor callback is
        // handed.
        w.setMainScenario("A General");
        QStringList edited;
        // The callback stands for the scenario editor: it records the name it was opened with and
        // changes the stored default.
        w.setScenarioEditor([&](const QString &name) {
            edited << name;
            SetDefaultScenarioName("Video MP3");
        });
        QSignalSpy defaults(&w, &ConverterWindow::defaultScenarioChanged);
        child<QPushButton>(w, "cmdEditScen")->click();

        QCOMPARE(edited, QStringList{"A General"});
        QCOMPARE(child<QComboBox>(w, "cboScens")->currentText(), QString("Video MP3"));
        QCOMPARE(DefaultScenarioName(), QString("Video MP3"));
        QCOMPARE(defaults.last()[0].toString(), QString("Video MP3"));
        // Disabled because the choice it now shows is the default.
        QVERIFY(!child<QLabel>(w, "lblSetAsDefaultFormat")->isEnabled());
    }

    // The folder picked with "..." and then a folder made by Start go to the top of the
    // path history, and the next opening of the window offers the last of them.
    void chosenFoldersComeBack()
    {
        TestEnv env;
        writeTwoScenarios(env);
        ScriptedPrompt prompt;
        const QString picked = env.path("picked/");
        const QString made = env.path("made/");
        QVERIFY(QDir().mkpath(picked));
        ItemRowList rows({item("a.avi")});
        {
            ConverterWindow w(rows, std::make_unique<FakeEngine>(), AppOptions{});
            w.show();
            // The folder dialog answers as a user would: it goes to the folder and accepts.
            QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
            QTimer answer;
            // The click below blocks inside the dialog's exec, so a 20 ms timer is the only way to
            // answer it.
            QObject::connect(&answer, &QTimer::timeout, [&] {
                if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                    dialog->setDirectory(picked);
                    static_cast<QDialog *>(dialog)->accept();
                }
            });
            answer.start(20);
            child<QPushButton>(w, "cmdSelectPath")->click();
            answer.stop();
            QCOMPARE(child<QComboBox>(w, "txtToPath")->currentText(), picked);
            QCOMPARE(LoadPathHistory().value(0), picked);

            child<QComboBox>(w, "txtToPath")->setEditText(made);
            prompt.answers = {PromptAnswer::Yes};
            // The queued Yes creates the made folder.
            child<QPushButton>(w, "cmdStart")->click();
            QVERIFY(QFileInfo(made).isDir());
            // With FakeEngine's default start behaviour the run is already over when the click
            // returns.
            QVERIFY(!w.job().isRunning());
            QCOMPARE(LoadPathHistory().mid(0, 2), (QStringList{made, picked}));
        }
        ConverterWindow next(rows, std::make_unique<FakeEngine>(), AppOptions{});
        auto *path = child<QComboBox>(next, "txtToPath");
        // The new window offers the made folder first, with the picked folder next in the combo.
        QCOMPARE(path->currentText(), made);
        QCOMPARE(path->itemText(1), picked);
    }

    // A scenario that does not load shows the parser's box and starts nothing: no run on
    // built-in values, and it does not become the default.
    void damagedScenarioNeverStarts_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        // Only the first 200 bytes of a full scenario file are kept, cutting the document short.
        QTest::newRow("truncated") << ScenarioFileText(Scenario{}).toUtf8().left(200);
    }
    void damagedScenarioNeverStarts()
    {
        QFETCH(QByteArray, bytes);
        TestEnv env;
        env.writeSettings("[General]\n[Events]\n[IDv%20Tags]\n");
        QVERIFY(QDir().mkpath(ScenarioFolder()));
        QVERIFY(WriteScenarioFile(Scenario{}, "A General"));
        // A file in the scenario folder shows up in the combo under its base name, "Broken".
        QFile broken(ScenarioFolder() + "Broken.xml");
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write(bytes);
        broken.close();
        ScriptedPrompt prompt;
        ItemRowList rows({item("a.avi")});
        auto *engine = new FakeEngine;
        ConverterWindow w(rows, std::unique_ptr<VideoEngine>(engine), AppOptions{});
        QSignalSpy defaults(&w, &ConverterWindow::defaultScenarioChanged);
        child<QComboBox>(w, "txtToPath")->setEditText(env.home());
        child<QComboBox>(w, "cboScens")->setCurrentText("Broken");
        QCOMPARE(child<QComboBox>(w, "cboScens")->currentText(), QString("Broken"));
        w.show();
        // Cleared so that only prompts raised by Start are counted.
        prompt.shown.clear();
        child<QPushButton>(w, "cmdStart")->click();

        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.shown[0].icon, PromptIcon::Information);
        // The parser's box has two CRLF-separated lines: an integer first and a non-empty message
        // second.
        const QStringList message = prompt.shown[0].text.split("\r\n");
        QCOMPARE(message.size(), 2);
        bool lineNumber = false;
        message[0].toInt(&lineNumber);
        QVERIFY2(lineNumber && !message[1].isEmpty(), qPrintable(prompt.shown[0].text));
        QVERIFY(!w.job().isRunning());
        QVERIFY(!engine->calls.contains("start"));
        QVERIFY(child<QPushButton>(w, "cmdStart")->isEnabled());
        // A scenario that failed to load neither emits defaultScenarioChanged nor replaces the
        // stored default.
        QCOMPARE(defaults.size(), 0);
        QCOMPARE(DefaultScenarioName(), QString("A General"));
    }
};

// QTEST_MAIN creates the application object and runs every private slot; the moc include is needed
// because the Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(TestConverterWindow)
#include "tst_converterwindow.moc"

/*
 * Drives the splitter and joiner windows through their named child widgets, with a FakeEngine in
 * place of the video engine and a ScriptedPrompt that answers and records the questions the
 * windows ask. Each test builds a WindowEnv first, because the windows read the scenarios and
 * options it writes. The engine is handed to the window as a unique_ptr, while the test keeps the
 * raw pointer to set its duration, its start behaviour and its completion signal. Progress is
 * checked through label texts, button states and the job's isRunning and phase.
 */
#include "Controls.h"
#include "FakeEngine.h"
#include "ScriptedPrompt.h"
#include "TestEnv.h"
#include "TestItems.h"
#include "app/AppOptions.h"
#include "jobs/JobRows.h"
#include "jobs/SplitJob.h"
#include "jobs/ui/JoinerWindow.h"
#include "jobs/ui/SplitterWindow.h"
#include "scenarios/ScenarioFiles.h"
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {
// A home with the scenarios the windows list, and the options read from it.
struct WindowEnv {
    TestEnv env;
    ScriptedPrompt prompt;
    AppOptions options;
    WindowEnv()
    {
        // The main scenario named here must match one of the scenario files written below, and the
        // settings must be on disk before loadOptions reads them.
        env.writeSettings("[General]\nMainScen=A General\n[Events]\n[IDv%20Tags]\n");
        QDir().mkpath(ScenarioFolder());
        Scenario avi;
        avi.ConvertTo = "AVI - Audio-Video Interleave";
        Scenario mpeg;
        mpeg.ConvertTo = "MPEG - Moving Picture Experts Group";
        WriteScenarioFile(avi, "A General");
        WriteScenarioFile(mpeg, "A Joining Bridge - MPEG");
        WriteScenarioFile(avi, "Video AVI");
        // Runs last, so the options see both the settings file and the three scenarios.
        loadOptions(options);
    }
};

// Looks the label up by object name on each call, so the result reflects its font at the moment of
// asking.
bool isBold(QWidget &w, const char *name) { return child<QLabel>(w, name)->font().bold(); }
}

class TestSplitJoinWindows : public QObject {
    Q_OBJECT
private slots:
    // The splitter opens with its mode controls; Start cuts the item into the parts
    // shown; Escape and closing are refused while a piece runs.
    void splitterWindow()
    {
        WindowEnv e;
        auto *engine = new FakeEngine;
        engine->durationSeconds = 100;
        // An empty start hook leaves each piece running until the test emits ConvertDone itself,
        // which lets the test inspect the window mid-run.
        engine->onStart = [](FakeEngine &) {};
        // The window takes ownership of the engine, so the raw engine pointer is usable only while
        // w exists.
        SplitterWindow w(item("Trip.mp4"), 1, 3, std::unique_ptr<VideoEngine>(engine), e.options, {});
        QCOMPARE(w.windowTitle(), QString("(0 %) Tarvelo 1.0"));
        QCOMPARE(child<QLabel>(w, "lblTitle")->text(), QString("Video Splitter"));
        QCOMPARE(child<QLabel>(w, "lblProgressTotal")->text(), QString("Total (0/0)"));
        QVERIFY(child<QRadioButton>(w, "ptnSplitByParts")->isChecked());
        QCOMPARE(child<QLineEdit>(w, "txtSplitParts")->text(), QString("6"));
        QCOMPARE(child<QLineEdit>(w, "txtSplitSecs")->text(), QString("60"));
        QCOMPARE(child<QRadioButton>(w, "ptnSplitBySecs")->text(), QString("Split each"));

        const QString out = e.env.path("pieces/");
        QDir().mkpath(out);
        child<QComboBox>(w, "txtToPath")->setEditText(out);
        child<QRadioButton>(w, "ptnSplitBySecs")->setChecked(true);
        child<QLineEdit>(w, "txtSplitSecs")->setText("30");
        w.show();
        child<QPushButton>(w, "cmdStart")->click();
        QVERIFY(w.job().isRunning());
        // Cutting 100 seconds every 30 seconds gives four parts: three full ones and a remainder.
        // The first part is underway.
        QCOMPARE(child<QLabel>(w, "lblProgressTotal")->text(), QString("Total (1/4)"));
        // The first part is named by its number in the chosen folder and carries the AVI extension
        // of the main scenario.
        QCOMPARE(engine->lastRun().DestinationFile, out + "1.AVI");
        QVERIFY(!child<QPushButton>(w, "cmdExit")->isEnabled());
        // Escape and close are both sent while a piece runs, and the window must stay visible
        // through both.
        QTest::keyClick(&w, Qt::Key_Escape);
        w.close();
        QVERIFY(w.isVisible());

        // The abort asks for confirmation, and this scripted Yes accepts it.
        e.prompt.answers = {PromptAnswer::Yes};
        child<QPushButton>(w, "cmdAbort")->click();
        // The piece then ends as a stopped engine would, with no output file, so the job winds
        // down into the Aborted state.
        engine->clearWrittenFile();
        emit engine->ConvertDone();
        QVERIFY(!w.job().isRunning());
        QCOMPARE(child<QLabel>(w, "lblProgressCurrent")->text(), QString("Aborted"));
        QVERIFY(child<QPushButton>(w, "cmdExit")->isEnabled());
        // Once the job has stopped, Escape is accepted and hides the window.
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
    }

    void selectCbo_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("selected");
        // Matching is by containment: "A Joining Bridge - MPEG" holds "Joining Bridge" and is
        // picked at index 2.
        QTest::newRow("found from the second on") << QStringList{"A General", "Video AVI", "A Joining Bridge - MPEG"} << 2;
        // The exact match at index 0 is passed over because the search starts at index 1, and
        // index 1 is then chosen as the fallback.
        QTest::newRow("the first entry is not looked at")
            << QStringList{"Joining Bridge", "Video AVI", "Video MPEG"} << 1;
        // With no match from index 1 on, index 1 is selected.
        QTest::newRow("none: the second") << QStringList{"A General", "Video AVI", "Video MPEG"} << 1;
    }
    void selectCbo()
    {
        QFETCH(QStringList, entries);
        QFETCH(int, selected);
        QComboBox box;
        box.addItems(entries);
        JoinerWindow::SelectCbo(&box, "Joining Bridge");
        QCOMPARE(box.currentIndex(), selected);
    }

    // The joiner: bridge box disabled on the bridge scenario, the phase shown bold while
    // it runs, abort while joining, "Nothing to join." with one item, and closing deletes
    // the job's temporary files only.
    void joinerWindow()
    {
        WindowEnv e;
        auto *engine = new FakeEngine;
        // Each run writes a 16 MiB file at its destination and reports completion at once, so the
        // job moves on without waiting.
        engine->onStart = [](FakeEngine &f) {
            QFile out(f.lastRun().DestinationFile);
            if (out.open(QIODevice::WriteOnly))
                out.write(QByteArray(16 * 1024 * 1024, 'm'));
            emit f.ConvertDone();
        };
        ItemRowList rows({item("clip.avi"), item("song.mp3")});
        JoinerWindow w(rows, "Holidays", std::unique_ptr<VideoEngine>(engine), e.options, {});
        QCOMPARE(child<QLabel>(w, "lblTitle")->text(), QString("Video Joiner"));
        QCOMPARE(child<QPushButton>(w, "cmdStart")->text(), QString("Join"));
        auto *bridges = child<QComboBox>(w, "cboBridges");
        QVERIFY(!bridges->isEnabled());
        // The bridge shown is the scenario file whose name contains "Joining Bridge".
        QCOMPARE(bridges->currentText(), QString("A Joining Bridge - MPEG"));
        QCOMPARE(child<QLineEdit>(w, "txtJoinedFileName")->text(),
                 QString("Joined_File-[date]-[time].[dest_extension]"));
        // The total counts the two items before anything starts.
        QCOMPARE(child<QLabel>(w, "lblProgressTotal")->text(), QString("Total (0/2)"));

        const QString out = e.env.path("joined/");
        child<QComboBox>(w, "txtToPath")->setEditText(out);
        QStringList boldSeen;
        // Records which phase labels are bold at each phase change. The abort is clicked inside
        // the handler as soon as the joining phase begins, so the converting phase is never
        // reached.
        connect(&w.job(), &JoinJob::phaseChanged, [&] {
            for (const char *name : {"lblBridge", "lblJoining", "lblConverting"})
                if (isBold(w, name))
                    boldSeen << name;
            if (w.job().phase() == JoinJob::Phase::Joining) {
                e.prompt.answers = {PromptAnswer::Yes};
                child<QPushButton>(w, "cmdAbort")->click();
            }
        });
        w.show();
        child<QPushButton>(w, "cmdStart")->click();
        // Waits up to 20 seconds, processing events, for the aborted job to stop.
        QVERIFY(QTest::qWaitFor([&] { return !w.job().isRunning(); }, 20000));
        QCOMPARE(boldSeen, QStringList({"lblBridge", "lblJoining"}));
        QVERIFY(!isBold(w, "lblBridge") && !isBold(w, "lblJoining") && !isBold(w, "lblConverting"));
        // Two engine runs, matching the two items, took place before the abort.
        QCOMPARE(engine->started.size(), 2);
        QVERIFY(child<QPushButton>(w, "cmdStart")->isEnabled());
        // An aborted join leaves nothing in the folder: its work folder went with it.
        QFile other(out + "keep.txt");
        // A file the job did not make, placed after the job stopped, must survive the window
        // closing.
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        w.close();
        // Hidden entries are listed too, so a leftover hidden work folder would also fail the
        // comparison.
        QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"keep.txt"});
    }

    void joinerWithOneItem()
    {
        WindowEnv e;
        ItemRowList rows({item("clip.avi")});
        // This engine has no start hook, and the job is refused before any run.
        JoinerWindow w(rows, "Holidays", std::make_unique<FakeEngine>(), e.options, {});
        child<QComboBox>(w, "txtToPath")->setEditText(e.env.path("joined/"));
        child<QPushButton>(w, "cmdStart")->click();
        // The text is compared exactly, including the CRLF pairs and the 13 trailing spaces.
        QCOMPARE(e.prompt.texts(),
                 QStringList{"Nothing to join.\r\n\r\nAdd more then one file to the 'Holidays' items list." +
                             QString(13, ' ')});
        // Start is enabled again after the refusal.
        QVERIFY(child<QPushButton>(w, "cmdStart")->isEnabled());
    }
};

// A full application object is created, since these tests create and show widgets.
QTEST_MAIN(TestSplitJoinWindows)
#include "tst_splitjoinwindows.moc"

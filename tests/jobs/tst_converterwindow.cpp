#include "FakeEngine.h"
#include "ScriptedPrompt.h"
#include "TestEnv.h"
#include "app/AppOptions.h"
#include "jobs/BatchJob.h"
#include "jobs/JobRows.h"
#include "jobs/ui/g_frmVideoConverter.h"
#include "scenarios/mdlScens.h"
#include "support/FileHelpers.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest>

namespace {
ItemRow item(const QString &name)
{
    ItemRow row;
    row.ItemName = name;
    row.Source = QStringLiteral("/media/") + name;
    return row;
}

template <typename T> T *child(QWidget &w, const char *name)
{
    T *found = w.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}
}

class TestConverterWindow : public QObject {
    Q_OBJECT
private slots:
    void opensWithItsControls()
    {
        TestEnv env;
        env.writeSettings("[General]\nMainScen=Video MP3\n[Events]\nchkPlaySound=1\n[IDv%20Tags]\n");
        QVERIFY(QDir().mkpath(ScenarioFolder()));
        QVERIFY(WriteScenarioFile(Scenario{}, "A General"));
        QVERIFY(WriteScenarioFile(Scenario{}, "Video MP3"));
        AppOptions options;
        GetOptions(options);
        ItemRowList rows({item("a.avi"), item("b.avi")});
        auto *engine = new FakeEngine;
        g_frmVideoConverter w(rows, std::unique_ptr<VideoEngine>(engine), options);

        QCOMPARE(w.windowTitle(), QString("(0 %) Tarvelo 1.0"));
        QCOMPARE(child<QComboBox>(w, "cboScens")->currentText(), QString("Video MP3"));
        QVERIFY(!child<QLabel>(w, "lblSetAsDefaultFormat")->isEnabled());
        const QStringList history = LoadPathHistory();
        QCOMPARE(child<QComboBox>(w, "txtToPath")->currentText(), history.value(0, env.home()));
        QCOMPARE(child<QLabel>(w, "lblProgressTotal")->text(), QString("Total (0/2)"));
        QCOMPARE(child<QLabel>(w, "lblTimeLeft")->text(), QString("Time Left: 00:00:00"));
        QCOMPARE(child<QLabel>(w, "lblFPS")->text(), QString("FPS:0"));
        QCOMPARE(child<QProgressBar>(w, "XP_ProgressBarCurrent")->format(), QString("0 %"));
        QCOMPARE(child<QPushButton>(w, "cmdSelectPath")->toolTip(), QString("Select a new directory"));
        QVERIFY(child<QPushButton>(w, "cmdStart")->isDefault());
        QVERIFY(!child<QPushButton>(w, "cmdAbort")->isEnabled());
        QVERIFY(child<QLabel>(w, "lblError")->isHidden());
        QVERIFY(child<QCheckBox>(w, "chkPlaySound")->isChecked());
        auto *tabs = child<QTabWidget>(w, "cTabControl1");
        QCOMPARE(tabs->tabText(0), QString("Properties"));
        QCOMPARE(tabs->tabText(1), QString("Log"));
        QCOMPARE(tabs->currentIndex(), 0);
        const QStringList log = child<QPlainTextEdit>(w, "txtLog")->toPlainText().split('\n', Qt::SkipEmptyParts);
        QCOMPARE(log.size(), 3);
        QVERIFY(log[0].endsWith(":Loading properties..."));
        QVERIFY(log[2].endsWith(":2 items to convert."));
        for (const char *name : {"lblOpenDestinationDestinationFolder", "lblScenInfo", "cmdEditScen"})
            child<QWidget>(w, name);
        child<QComboBox>(w, "cboScens")->setCurrentText("A General");
        emit child<QComboBox>(w, "cboScens")->activated(0);
        QVERIFY(child<QLabel>(w, "lblSetAsDefaultFormat")->isEnabled());

        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QString png = qEnvironmentVariable("TARVELO_SHOT_DIR");
        if (!png.isEmpty())
            w.grab().save(png + "/converter.png");
    }

    // A job from the window: buttons and main-window hooks follow it, closing is refused
    // while it runs, and the log shows its lines.
    void runsAJob()
    {
        TestEnv env;
        env.writeSettings("[General]\n[Events]\n[IDv%20Tags]\n");
        QVERIFY(QDir().mkpath(ScenarioFolder()));
        QVERIFY(WriteScenarioFile(Scenario{}, "A General"));
        ScriptedPrompt prompt;
        ItemRowList rows({item("a.avi"), item("b.avi")});
        auto *engine = new FakeEngine;
        engine->onStart = [](FakeEngine &) {};
        g_frmVideoConverter w(rows, std::unique_ptr<VideoEngine>(engine), AppOptions{});
        QSignalSpy convert(&w, &g_frmVideoConverter::convertEnabled);
        QSignalSpy mainCaption(&w, &g_frmVideoConverter::mainCaptionChanged);
        QSignalSpy defaults(&w, &g_frmVideoConverter::defaultScenarioChanged);
        child<QComboBox>(w, "txtToPath")->setEditText(env.path("out"));
        prompt.answers = {PromptAnswer::Yes};
        w.show();
        child<QPushButton>(w, "cmdStart")->click();

        QCOMPARE(prompt.shown[0].text, "The folder " + env.path("out/") + " not exist.\r\nWould you like to create it?");
        QVERIFY(QFileInfo(env.path("out")).isDir());
        QCOMPARE(defaults.size(), 1);
        QVERIFY(w.job().isRunning());
        QCOMPARE(convert.last()[0].toBool(), false);
        QVERIFY(!child<QPushButton>(w, "cmdStart")->isEnabled());
        QVERIFY(child<QPushButton>(w, "cmdAbort")->isEnabled());
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());

        emit engine->ConvertProgress(50, 5, 30);
        QCOMPARE(child<QProgressBar>(w, "XP_ProgressBar1")->format(), QString("25 %"));
        QCOMPARE(child<QProgressBar>(w, "XP_ProgressBarCurrent")->format(), QString("50 %"));
        QCOMPARE(child<QLabel>(w, "lblFPS")->text(), QString("FPS:30"));
        QCOMPARE(w.windowTitle(), QString("(25 %) Tarvelo 1.0"));
        QCOMPARE(mainCaption.last()[0].toString(), QString("(25 %) Tarvelo 1.0"));
        emit engine->ConvertError(9, "Error in muxer\r\ndetail");
        engine->run.DestinationFile.clear();
        emit engine->ConvertDone();
        QVERIFY(child<QLabel>(w, "lblError")->isVisible());
        QCOMPARE(child<QLabel>(w, "lblProgressTotal")->text(), QString("Total (2/2)"));
        QFile(engine->run.DestinationFile).open(QIODevice::WriteOnly);
        emit engine->ConvertDone();

        QVERIFY(!w.job().isRunning());
        QCOMPARE(convert.last()[0].toBool(), true);
        QCOMPARE(mainCaption.last()[0].toString(), QString("Tarvelo 1.0"));
        QVERIFY(child<QPushButton>(w, "cmdExit")->isEnabled());
        QCOMPARE(child<QLabel>(w, "lblProgressCurrent")->text(), QString("Ready"));
        const QString log = child<QPlainTextEdit>(w, "txtLog")->toPlainText();
        QVERIFY(log.contains(": in muxer (9)\n"));
        QVERIFY(log.contains(": - Opening b.avi\n"));
        QCOMPARE(rows.rows()[0].Progress, QString("Conversion Error (9)"));
        const QString shots = qEnvironmentVariable("TARVELO_SHOT_DIR");
        if (!shots.isEmpty()) {
            child<QTabWidget>(w, "cTabControl1")->setCurrentIndex(1);
            w.grab().save(shots + "/converter-after-job.png");
        }
        QVERIFY(w.close());
    }

    // A scenario that does not load shows the parser's box and starts nothing: no run on
    // built-in values, and it does not become the default.
    void damagedScenarioNeverStarts_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("truncated") << ScenarioFileText(Scenario{}).toUtf8().left(200);
    }
    void damagedScenarioNeverStarts()
    {
        QFETCH(QByteArray, bytes);
        TestEnv env;
        env.writeSettings("[General]\n[Events]\n[IDv%20Tags]\n");
        QVERIFY(QDir().mkpath(ScenarioFolder()));
        QVERIFY(WriteScenarioFile(Scenario{}, "A General"));
        QFile broken(ScenarioFolder() + "Broken.xml");
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write(bytes);
        broken.close();
        ScriptedPrompt prompt;
        ItemRowList rows({item("a.avi")});
        auto *engine = new FakeEngine;
        g_frmVideoConverter w(rows, std::unique_ptr<VideoEngine>(engine), AppOptions{});
        QSignalSpy defaults(&w, &g_frmVideoConverter::defaultScenarioChanged);
        child<QComboBox>(w, "txtToPath")->setEditText(env.home());
        child<QComboBox>(w, "cboScens")->setCurrentText("Broken");
        QCOMPARE(child<QComboBox>(w, "cboScens")->currentText(), QString("Broken"));
        w.show();
        prompt.shown.clear();
        child<QPushButton>(w, "cmdStart")->click();

        QCOMPARE(prompt.shown.size(), 1);
        QCOMPARE(prompt.shown[0].icon, PromptIcon::Information);
        const QStringList message = prompt.shown[0].text.split("\r\n");
        QCOMPARE(message.size(), 2);
        bool lineNumber = false;
        message[0].toInt(&lineNumber);
        QVERIFY2(lineNumber && !message[1].isEmpty(), qPrintable(prompt.shown[0].text));
        QVERIFY(!w.job().isRunning());
        QVERIFY(!engine->calls.contains("StartConvert"));
        QVERIFY(child<QPushButton>(w, "cmdStart")->isEnabled());
        QCOMPARE(defaults.size(), 0);
        QCOMPARE(DefaultScenarioName(), QString("A General"));
    }
};

QTEST_MAIN(TestConverterWindow)
#include "tst_converterwindow.moc"

/*
 * Tests the turn-off countdown window: its look, its counting, cancelling, immediate shutdown, and
 * that shutting down closes a parent main window after a single exit question. Power-off requests
 * go to a recorder instead of the system, and each test compares the recorder's count with the
 * value taken in init. The countdown is advanced by calling tick directly, so no test waits on a
 * timer.
 */
#include "ScriptedPrompt.h"
#include "TestEnv.h"
#include "mainwindow/ui/MainWindow.h"
#include "settings/AppIdentity.h"
#include "jobs/ui/TurnOffCountdown.h"
#include "platform/system/Shutdown.h"
#include <QLabel>
#include <QPushButton>
#include <QtTest>

class TestTurnOff : public QObject {
    Q_OBJECT
    int requestsBefore = 0;

    static QString shown(TurnOffCountdown &w) { return w.findChild<QLabel *>("lblSecToShutDown")->text(); }

private slots:
    void init()
    {
        // Every test stops here unless the recorder exists, which requires the environment
        // variable named in the message.
        QVERIFY2(powerOffRecorder(), "tests must run with TARVELO_NO_POWEROFF=1");
        requestsBefore = powerOffRecorder()->requests;
    }

    void countsDownAndTurnsOffAtZero()
    {
        TurnOffCountdown w;
        QCOMPARE(w.windowTitle(), QString("Turn Off Computer"));
        QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(w.findChild<QLabel *>("lblApplInfo")->text(), appIdentity().title());
        w.StartShutDown(30);
        QCOMPARE(shown(w), QString("30"));
        QVERIFY(w.isCounting());
        QStringList seen{shown(w)};
        // 29 ticks take the display from 30 down to 1, thirty values in all, without any request.
        for (int tick = 1; tick <= 29; ++tick) {
            w.tick();
            seen << shown(w);
        }
        QCOMPARE(seen.first(), QString("30"));
        QCOMPARE(seen.last(), QString("1"));
        QCOMPARE(seen.size(), 30);
        QCOMPARE(powerOffRecorder()->requests, requestsBefore);
        // The thirtieth tick reaches 0, requests power-off once and stops the count.
        w.tick();
        QCOMPARE(shown(w), QString("0"));
        QCOMPARE(powerOffRecorder()->requests, requestsBefore + 1);
        QVERIFY(!w.isCounting());
    }

    void cancelKeepsTheComputerOn()
    {
        TurnOffCountdown w;
        w.StartShutDown(30);
        w.show();
        // One tick is taken first, so the cancel happens mid-count.
        w.tick();
        w.findChild<QPushButton *>("cmdCancel")->click();
        QVERIFY(!w.isCounting());
        QVERIFY(!w.isVisible());
        QCOMPARE(powerOffRecorder()->requests, requestsBefore);
    }

    void shutdownNowShowsZeroAndRequestsAtOnce()
    {
        TurnOffCountdown w;
        w.StartShutDown(30);
        QCOMPARE(w.findChild<QPushButton *>("cmdTurnOffNow")->text(), QString("Shutdown Now"));
        w.findChild<QPushButton *>("cmdTurnOffNow")->click();
        QCOMPARE(shown(w), QString("0"));
        QCOMPARE(w.secondsLeft(), 0);
        QCOMPARE(powerOffRecorder()->requests, requestsBefore + 1);
    }

    // The window has only a close box and is wide enough for its caption.
    void captionFitsAndNoMinMax()
    {
        TurnOffCountdown w;
        w.StartShutDown(30);
        w.show();
        // Waits until the window is exposed, so the flags and width are checked on the shown
        // window.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const Qt::WindowFlags flags = w.windowFlags();
        QVERIFY(flags & Qt::CustomizeWindowHint);
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(w.width() > w.fontMetrics().horizontalAdvance(w.windowTitle()) + 100);
    }

    // Turning off closes the application through the main window: one exit question.
    void shutdownNowAsksTheExitQuestionOnce()
    {
        TestEnv env;
        env.writeSettings(QStringLiteral("[General]\n[Events]\n[IDv Tags]\n"));
        ScriptedPrompt prompt;
        // Two Yes answers are queued, but only one question may be asked; a second question would
        // appear in texts and fail the comparison.
        prompt.answers = {PromptAnswer::Yes, PromptAnswer::Yes};
        MainWindow main;
        main.load();
        main.show();
        // The main window is the parent, so turning off goes through it and its exit path.
        TurnOffCountdown w(&main);
        w.StartShutDown(30);
        w.show();
        w.findChild<QPushButton *>("cmdTurnOffNow")->click();
        // Retries until the main window hides, since exiting may finish after the click returns.
        QTRY_VERIFY(!main.isVisible());
        QVERIFY(main.exiting());
        QCOMPARE(prompt.texts(), QStringList{"Are you sure you want to exit 'Tarvelo 1.0' ?"});
    }
};

QTEST_MAIN(TestTurnOff)
#include "tst_turnoff.moc"

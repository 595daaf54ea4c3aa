// The termination signals of the headless commands, in a child process each: the first is
// caught for a clean stop, a second of the same kind ends the process at once by that
// signal, and one of another kind does not. Beside them, the job controls' signals are
// told every time they come, and each pipe gives back the handlers it found.
#include "startup/SignalPipe.h"
#include "startup/TerminationSignals.h"
#include <QtTest>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

class TestTerminationSignals : public QObject {
    Q_OBJECT
private slots:
    void aSecondSignal_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<bool>("endsAtOnce");
        QTest::newRow("SIGINT twice") << SIGINT << SIGINT << true;
        QTest::newRow("SIGTERM twice") << SIGTERM << SIGTERM << true;
        QTest::newRow("SIGINT, then SIGTERM") << SIGINT << SIGTERM << false;
    }
    void aSecondSignal()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(bool, endsAtOnce);
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            TerminationSignals stop;
            raise(first);
            if (stop.poll() != first)
                _exit(10); // the first was not caught for a clean stop
            raise(second);
            // Still here: the second waits for the clean stop like the first.
            _exit(stop.received() == first ? 0 : 11);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        if (endsAtOnce) {
            QVERIFY2(WIFSIGNALED(status), qPrintable(QString::number(WEXITSTATUS(status))));
            QCOMPARE(WTERMSIG(status), second);
        } else {
            QVERIFY(WIFEXITED(status));
            QCOMPARE(WEXITSTATUS(status), 0);
        }
    }

    void pipesSideBySide()
    {
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            {
                TerminationSignals stop;
                SignalPipe controls({SIGUSR1, SIGUSR2}, SignalPipe::Repeat::Tell);
                QList<int> told;
                QObject::connect(&controls, &SignalPipe::arrived, [&told](int number) { told << number; });
                raise(SIGUSR1);
                raise(SIGUSR1);
                raise(SIGUSR2);
                controls.drain();
                if (told != QList<int>{SIGUSR1, SIGUSR1, SIGUSR2})
                    _exit(10);
                if (stop.poll() != 0)
                    _exit(11); // the controls' signals are not a stop
            }
            // Both gone: the default actions are back, and SIGUSR2's ends the process.
            raise(SIGUSR2);
            _exit(12);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY2(WIFSIGNALED(status), qPrintable(QString::number(WEXITSTATUS(status))));
        QCOMPARE(WTERMSIG(status), SIGUSR2);
    }
};

QTEST_GUILESS_MAIN(TestTerminationSignals)
#include "tst_terminationsignals.moc"

/*
 * Tests Worker, which runs a piece of work on its own thread with a stop token and delivers posted
 * callbacks and failure texts on the owner QObject's thread. The tests cover stopping by request
 * and by destruction, exceptions turned into failure texts, posted events arriving in order,
 * nothing arriving once the owner or the worker is gone, waiting while the owner's events keep
 * running, and running everything on the work thread when there is no owner.
 */
#include "support/Worker.h"
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>

namespace {
// Waits on the worker's thread until pred holds or a generous time has passed; the
// tests then check what the work saw rather than how long it took.
template<typename Pred>
bool waitOnWorker(Pred pred)
{
    // Twenty seconds is a ceiling for slow machines, not an expected time. Polling every
    // millisecond keeps the wait short once the condition holds.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
} // namespace

class tst_worker : public QObject {
    Q_OBJECT
private slots:
    void stopEndsTheWorkAndTheWait_data()
    {
        QTest::addColumn<bool>("byDestruction");
        QTest::newRow("requestStop and wait") << false;
        QTest::newRow("destroying the worker") << true;
    }
    void stopEndsTheWorkAndTheWait()
    {
        QFETCH(bool, byDestruction);
        QObject owner;
        // The unique_ptr lets the destruction row end the worker while the flags, which outlive
        // it, are still checked afterwards.
        auto worker = std::make_unique<Worker>(&owner);
        std::atomic<bool> started{false}, sawStop{false};
        worker->start(
            [&](std::stop_token stop) {
                started = true;
                // The work ends only when asked, so busy() stays true until a stop is requested.
                while (!stop.stop_requested())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                sawStop = true;
            },
            [](const QString &) {});
        // QTRY_VERIFY turns the event loop until the work has begun, so busy() is checked while
        // the work is surely running.
        QTRY_VERIFY(started);
        QVERIFY(worker->busy());
        QVERIFY(!sawStop);
        if (byDestruction) {
            // Destroying the worker has to request the stop and wait for the thread, or sawStop
            // would still be false on the next check.
            worker.reset();
        } else {
            worker->requestStop();
            worker->wait();
            QVERIFY(!worker->busy());
        }
        QVERIFY(sawStop);
    }

    void anExceptionReachesTheOwnerAsAFailure_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected");
        // The what() text of a std::exception becomes the failure text. Anything else thrown, here
        // an int, gives the fixed text "unknown exception".
        QTest::newRow("std::exception") << 0 << QStringLiteral("the disc is full");
        QTest::newRow("anything else") << 1 << QStringLiteral("unknown exception");
    }
    void anExceptionReachesTheOwnerAsAFailure()
    {
        QFETCH(int, kind);
        QFETCH(QString, expected);
        QObject owner;
        Worker worker(&owner);
        QStringList failures;
        QThread *failedOn = nullptr;
        worker.start(
            [kind](std::stop_token) {
                if (kind == 0)
                    throw std::runtime_error("the disc is full");
                throw 42;
            },
            [&](const QString &what) {
                failures << what;
                failedOn = QThread::currentThread();
            });
        // After wait() the work thread has ended, but the failure handler has not yet run; it runs
        // only when QTRY_COMPARE turns the owner's event loop.
        worker.wait();
        QVERIFY(failures.isEmpty()); // told through the owner's events, not from the worker
        QTRY_COMPARE(failures, QStringList{expected});
        // The failure callback runs on the owner's thread, not on the work thread.
        QCOMPARE(failedOn, owner.thread());
        // The worker takes the next piece of work as usual.
        bool ran = false;
        // After a failure the same worker accepts new work, and the post from inside it shows that
        // the work really ran.
        worker.start([&](std::stop_token) { worker.post([&] { ran = true; }); }, [](const QString &) {});
        QTRY_VERIFY(ran);
        // The second piece of work throws nothing, so the failure count stays at one.
        QCOMPARE(failures.size(), 1);
    }

    void postedEventsRunOnTheOwnersThreadInOrder()
    {
        QObject owner;
        Worker worker(&owner);
        QList<int> seen;
        QSet<QThread *> threads;
        Qt::HANDLE workThread = nullptr;
        worker.start(
            [&](std::stop_token) {
                workThread = QThread::currentThreadId();
                // Two hundred posts test ordering across many queued events, not just a single
                // one.
                for (int i = 0; i < 200; ++i)
                    worker.post([&, i] {
                        seen << i;
                        threads << QThread::currentThread();
                    });
            },
            [](const QString &) {});
        worker.wait();
        // Nothing posted runs before the test's own event loop turns, even though the work has
        // already finished.
        QVERIFY(seen.isEmpty());
        QVERIFY(workThread != QThread::currentThreadId());
        QTRY_COMPARE(seen.size(), 200);
        for (int i = 0; i < seen.size(); ++i)
            QCOMPARE(seen.at(i), i);
        // The set holds exactly one thread, the owner's, so every event ran there.
        QCOMPARE(threads, QSet<QThread *>{owner.thread()});
    }

    void nothingArrivesOnceTheOwnerIsGone()
    {
        // The owner lives on the heap so it can be deleted while the work is still posting.
        auto *owner = new QObject;
        Worker worker(owner);
        std::atomic<int> posted{0};
        int delivered = 0;
        bool failed = false;
        worker.start(
            [&](std::stop_token stop) {
                while (!stop.stop_requested()) {
                    worker.post([&] { ++delivered; });
                    ++posted;
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                // This throw happens only after the owner is gone, so the failure callback must
                // not run: failed stays false.
                throw std::runtime_error("late failure");
            },
            [&](const QString &) { failed = true; });
        QTRY_VERIFY(delivered > 0);
        // Once the owner is deleted, later posts and the final exception must be dropped instead
        // of reaching callbacks that capture this test's locals.
        delete owner;
        const int deliveredWhenGone = delivered;
        const int postedWhenGone = posted;
        // Waiting for twenty more posts makes the check below cover events posted after the owner
        // was deleted.
        QTRY_VERIFY(posted > postedWhenGone + 20); // the work goes on posting
        worker.requestStop();
        worker.wait();
        // Both calls flush anything still queued, so any late delivery would show up in delivered
        // before the comparison.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(delivered, deliveredWhenGone);
        QVERIFY(!failed);
    }

    void nothingArrivesOnceTheWorkerIsGone()
    {
        QObject owner;
        int delivered = 0;
        bool failed = false;
        {
            Worker worker(&owner);
            worker.start(
                [&](std::stop_token) {
                    for (int i = 0; i < 10; ++i)
                        worker.post([&] { ++delivered; });
                    throw std::runtime_error("failure nobody waits for");
                },
                [&](const QString &) { failed = true; });
            // The worker is destroyed at the end of this block, with ten events and a failure
            // still queued for the owner.
            worker.wait();
        }
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        // None of the queued events reach the owner once the worker is gone, even though the owner
        // still exists.
        QCOMPARE(delivered, 0);
        QVERIFY(!failed);
    }

    void waitingCanKeepTheOwnersEventsFlowing()
    {
        // The work needs an answer that only the owner's event loop gives.
        QObject owner;
        Worker worker(&owner);
        std::atomic<bool> answered{false};
        bool gotAnswer = false;
        int deliveredDuringWait = 0;
        worker.start(
            [&](std::stop_token) {
                worker.post([&] { ++deliveredDuringWait; });
                // The answer comes from a timer on the owner's thread. A plain wait() would block
                // that thread, and waitOnWorker would give up after twenty seconds with gotAnswer
                // false.
                gotAnswer = waitOnWorker([&] { return answered.load(); });
            },
            [](const QString &) {});
        QTimer::singleShot(0, &owner, [&] { answered = true; });
        // The owner's events keep running during this wait, so the timer fires, the work gets its
        // answer, and the posted event is delivered before the wait returns.
        worker.waitProcessingEvents();
        QVERIFY(!worker.busy());
        QVERIFY(gotAnswer);
        QCOMPARE(deliveredDuringWait, 1);
        // Waiting for work that has already ended returns at once.
        worker.start([](std::stop_token) {}, [](const QString &) {});
        worker.waitProcessingEvents();
        QVERIFY(!worker.busy());
    }

    void withoutAnOwnerEventsRunOnTheWorkersThread()
    {
        // With no owner, posted events and failures are not handed over to another thread.
        Worker worker(nullptr);
        Qt::HANDLE workThread = nullptr, eventThread = nullptr, failureThread = nullptr;
        QString failure;
        worker.start(
            [&](std::stop_token) {
                workThread = QThread::currentThreadId();
                worker.post([&] { eventThread = QThread::currentThreadId(); });
                throw std::logic_error("bad plan");
            },
            [&](const QString &what) {
                failure = what;
                failureThread = QThread::currentThreadId();
            });
        worker.wait();
        QCOMPARE(failure, QStringLiteral("bad plan"));
        QVERIFY(workThread != QThread::currentThreadId());
        // Both the posted callback and the failure callback ran on the work thread itself, so both
        // had already run when wait() returned.
        QCOMPARE(eventThread, workThread);
        QCOMPARE(failureThread, workThread);
    }
};

QTEST_GUILESS_MAIN(tst_worker)
#include "tst_worker.moc"

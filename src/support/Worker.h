#pragma once
#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

class WorkerRelay;

// Runs one piece of work at a time on a thread of its own. The work is handed a stop
// token; what it posts runs later on the thread of the owner given at construction, in
// the order posted, and is dropped once the owner or this worker is gone. An exception
// the work throws reaches the owner as a failure text rather than ending the program.
// Destroying the worker asks the work to stop and waits for it.
//
// Without an owner nothing is queued: posted events and failures run at once on the
// worker's thread, for work whose starter waits for it.
class Worker {
public:
    using Event = std::function<void()>;
    using Failure = std::function<void(const QString &what)>;

    explicit Worker(QObject *owner);
    ~Worker();
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

    // Waits for the work before, if any, then starts this one. failed hears of an
    // exception the work lets out.
    template<typename Work> // callable as work(std::stop_token)
    void start(Work work, Failure failed)
    {
        wait();
        begin();
        m_thread = std::jthread([this, work = std::move(work), failed = std::move(failed)](std::stop_token stop) mutable {
            run([&] { work(stop); }, failed);
        });
    }
    void requestStop();
    void wait();
    // Waits the same, handling the calling thread's events (but not the user's input)
    // meanwhile, so windows keep painting.
    void waitProcessingEvents();
    // From start until a wait returns.
    bool busy() const { return m_thread.joinable(); }

    // From the work: runs event on the owner's thread.
    void post(Event event);

private:
    struct Link;
    void begin();
    void run(const std::function<void()> &work, const Failure &failed);

    std::shared_ptr<Link> m_link;
    QMetaObject::Connection m_ownerGone;
    std::unique_ptr<WorkerRelay> m_relay; // on the owner's thread
    std::jthread m_thread;
};

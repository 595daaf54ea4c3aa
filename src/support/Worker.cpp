#include "support/Worker.h"
#include <QEventLoop>

// Lives on the owner's thread and takes the worker's wake-ups there. The worker calls
// it by name, so nothing the worker's thread builds crosses over inside Qt's event
// queue: race checkers cannot see Qt's own locks, and see ours.
class WorkerRelay : public QObject {
    Q_OBJECT
public:
    explicit WorkerRelay(std::function<void()> deliver) : m_deliver(std::move(deliver)) {}
    // A copy runs: the event may end the worker, and this relay with it.
    Q_INVOKABLE void deliver()
    {
        const auto deliver = m_deliver;
        deliver();
    }

private:
    std::function<void()> m_deliver;
};

// What the worker's thread and the owner's thread share. Events pass through the queue
// under the lock rather than inside Qt's posted events.
struct Worker::Link {
    explicit Link(QObject *owner) : queued(owner != nullptr), owner(owner) {}

    const bool queued;         // there is an owner to deliver to
    std::mutex lock;
    QObject *owner;            // null once the owner or the worker is gone
    std::deque<Event> events;
    bool workEnded = true;
    QEventLoop *waiting = nullptr; // a waitProcessingEvents under way

    void deliverOne()
    {
        Event event;
        {
            std::lock_guard guard(lock);
            if (!owner || events.empty())
                return;
            event = std::move(events.front());
            events.pop_front();
        }
        event();
    }
    void drop()
    {
        std::deque<Event> dropped;
        std::lock_guard guard(lock);
        owner = nullptr;
        dropped.swap(events);
    }
};

Worker::Worker(QObject *owner) : m_link(std::make_shared<Link>(owner))
{
    if (!owner)
        return;
    m_ownerGone = QObject::connect(owner, &QObject::destroyed, [link = m_link] { link->drop(); });
    m_relay = std::make_unique<WorkerRelay>([link = m_link] { link->deliverOne(); });
    m_relay->moveToThread(owner->thread());
}

Worker::~Worker()
{
    QObject::disconnect(m_ownerGone);
    requestStop();
    wait();
    m_link->drop();
}

void Worker::begin()
{
    std::lock_guard guard(m_link->lock);
    m_link->workEnded = false;
}

// On the worker's thread.
void Worker::run(const std::function<void()> &work, const Failure &failed)
{
    QString failure;
    try {
        work();
    } catch (const std::exception &e) {
        failure = QString::fromLocal8Bit(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown exception");
    }
    if (!failure.isNull())
        post([failed, failure] { failed(failure); });
    std::lock_guard guard(m_link->lock);
    m_link->workEnded = true;
    if (m_link->waiting)
        QMetaObject::invokeMethod(m_link->waiting, "quit", Qt::QueuedConnection);
}

void Worker::requestStop()
{
    m_thread.request_stop();
}

void Worker::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

void Worker::waitProcessingEvents()
{
    QEventLoop loop;
    bool running = false;
    {
        std::lock_guard guard(m_link->lock);
        running = !m_link->workEnded;
        if (running)
            m_link->waiting = &loop;
    }
    if (running) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        std::lock_guard guard(m_link->lock);
        m_link->waiting = nullptr;
    }
    wait();
}

void Worker::post(Event event)
{
    if (!m_link->queued) {
        event();
        return;
    }
    std::lock_guard guard(m_link->lock);
    if (!m_link->owner)
        return;
    m_link->events.push_back(std::move(event));
    QMetaObject::invokeMethod(m_relay.get(), "deliver", Qt::QueuedConnection);
}

#include "Worker.moc"

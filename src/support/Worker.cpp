#include "support/Worker.h"
#include <QEventLoop>

// What the worker's thread and the owner's thread share. Events pass through the queue
// under the lock rather than inside Qt's posted events alone, so the hand-over is
// visible to race checkers that do not see into Qt.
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
    if (owner)
        m_ownerGone = QObject::connect(owner, &QObject::destroyed, [link = m_link] { link->drop(); });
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
        QMetaObject::invokeMethod(m_link->waiting, &QEventLoop::quit, Qt::QueuedConnection);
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
    QMetaObject::invokeMethod(m_link->owner, [link = m_link] { link->deliverOne(); }, Qt::QueuedConnection);
}

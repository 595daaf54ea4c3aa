/*
 * Passes work from a run's decoding thread to its encoding thread in a bounded queue, and holds
 * the reading thread while a run is paused. Each class waits on one condition under its mutex, and
 * every change notifies all waiters, since pushers, poppers and stop checks share that condition.
 */
#include "platform/engine/WorkQueue.h"

bool WorkQueue::push(Work &&work, const std::atomic<bool> &stop)
{
    std::unique_lock lock(m_mutex);
    // stop is read, not waited on: a pusher sees it set only once something wakes it, as wake()
    // does.
    m_changed.wait(lock, [&] { return m_items.size() < m_depth || m_closed || stop.load(); });
    if (m_closed || stop.load())
        return false;
    m_items.push_back(std::move(work));
    m_changed.notify_all();
    return true;
}

bool WorkQueue::pop(Work &work)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return !m_items.empty() || m_closed; });
    // Items left at close are still handed out; pop fails only once the queue is closed and empty.
    if (m_items.empty())
        return false;
    work = std::move(m_items.front());
    m_items.pop_front();
    m_changed.notify_all();
    return true;
}

void WorkQueue::close()
{
    std::lock_guard lock(m_mutex);
    m_closed = true;
    m_changed.notify_all();
}

void WorkQueue::wake()
{
    std::lock_guard lock(m_mutex);
    m_changed.notify_all();
}

void WorkQueue::reopen()
{
    std::lock_guard lock(m_mutex);
    m_items.clear();
    m_closed = false;
}

void PauseGate::pause()
{
    std::lock_guard lock(m_mutex);
    m_paused = true;
}

void PauseGate::resume()
{
    std::lock_guard lock(m_mutex);
    m_paused = false;
    m_changed.notify_all();
}

void PauseGate::waitWhilePaused(const std::atomic<bool> &stop)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return !m_paused || stop.load(); });
}

void PauseGate::wake()
{
    std::lock_guard lock(m_mutex);
    m_changed.notify_all();
}

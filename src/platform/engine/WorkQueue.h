#pragma once
#include "platform/media/AvPtr.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

// One item handed from the decoding thread to the encoding thread.
struct Work {
    int stream = -1;
    av::FramePtr frame;   // to encode
    av::PacketPtr packet; // to copy
    bool flush = false;   // end of this stream: the encoder gives up what it holds
};

// A short queue between the two threads of a run: a few frames, so that decoding runs
// ahead of encoding without holding many pictures in memory.
class WorkQueue {
public:
    explicit WorkQueue(size_t depth) : m_depth(depth) {}
    // Waits for room; false once the queue is closed or stop is set.
    bool push(Work &&work, const std::atomic<bool> &stop);
    // Waits for an item; false once the queue is closed and empty.
    bool pop(Work &work);
    void close();
    // Open and empty again, for a run's next pass; no thread may be using the queue.
    void reopen();
    void wake(); // lets a waiting push see stop
private:
    const size_t m_depth;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Work> m_items;
    bool m_closed = false;
};

// Where a run's reading thread holds while the run is paused: it waits on a condition, so
// a paused run takes no processor time; the encoding thread then waits on the empty queue.
class PauseGate {
public:
    void pause();
    void resume();
    // Returns at once unless paused; else when resumed or stop is set (after wake()).
    void waitWhilePaused(const std::atomic<bool> &stop);
    void wake(); // lets a waiting thread see stop
private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_paused = false;
};

#pragma once
// The hand-over between a thread that reads ahead and the one that uses what
// it read. The reader stops at `capacity` items and goes on when half of
// them are taken, and each side is woken only when it waits: a wake-up per
// item would cost more than reading it. A user that has caught up is woken
// again when a quarter of the capacity is ready, not at every item, so the
// two threads do not take turns item by item.

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

namespace tomarel::platform {

template <typename T>
class ReadAheadQueue {
public:
    explicit ReadAheadQueue(size_t capacity) : m_capacity(capacity) {}

    // Reader: false once the user has stopped the reading.
    bool push(T item)
    {
        std::unique_lock lock(m_mutex);
        if (m_items.size() >= m_capacity && !m_stopped) {
            m_readerWaits = true;
            m_changed.wait(lock, [this] { return m_items.size() <= m_capacity / 2 || m_stopped; });
            m_readerWaits = false;
        }
        if (m_stopped)
            return false;
        m_items.push_back(std::move(item));
        if (m_userWaits && m_items.size() >= wakeUser())
            m_changed.notify_all();
        return true;
    }
    // Reader: nothing more comes; `error`, if any, comes out of pop() after
    // the items before it.
    void finish(std::exception_ptr error = nullptr)
    {
        const std::lock_guard lock(m_mutex);
        if (!m_error)
            m_error = error;
        m_finished = true;
        m_changed.notify_all();
    }

    // User: the next item; false at the end or once stopped.
    bool pop(T& out)
    {
        std::unique_lock lock(m_mutex);
        if (m_items.empty() && !m_finished && !m_stopped) {
            m_userWaits = true;
            m_changed.wait(lock, [this] { return m_items.size() >= wakeUser() || m_finished || m_stopped; });
            m_userWaits = false;
        }
        if (m_stopped)
            return false;
        if (m_items.empty()) {
            if (m_error)
                std::rethrow_exception(m_error);
            return false;
        }
        out = std::move(m_items.front());
        m_items.pop_front();
        if (m_readerWaits && m_items.size() <= m_capacity / 2)
            m_changed.notify_all();
        return true;
    }
    // Either side: no more is wanted; the reader's next push() and a pop()
    // waiting or to come say so.
    void stop()
    {
        const std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_items.clear();
        m_changed.notify_all();
    }

private:
    size_t wakeUser() const { return m_capacity / 4 > 0 ? m_capacity / 4 : 1; }

    const size_t m_capacity;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<T> m_items;
    bool m_userWaits = false;
    bool m_readerWaits = false;
    bool m_finished = false;
    bool m_stopped = false;
    std::exception_ptr m_error;
};

} // namespace tomarel::platform

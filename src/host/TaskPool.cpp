/*
 * Runs queued jobs on threads that are started on demand up to a limit and then wait for more
 * work. One mutex guards the queue, the counters and the stop flag, while jobs and failure
 * handlers run without it and so may call spawn. A job moves from the queue into the running count
 * under one lock, and the pool is idle when both are empty. Shutdown takes queue and threads out
 * of the pool, cancels what was queued and joins the rest.
 */
#include "TaskPool.h"

#include <chrono>
#include <exception>

namespace pavix::host {

TaskPool::TaskPool(size_t max_threads)
    : m_max_threads(max_threads)
{
}

TaskPool::~TaskPool()
{
    shutdown();
}

std::string TaskPool::panicked_text(uint64_t task_id, std::string const& message)
{
    if (message.empty())
        return "task " + std::to_string(task_id) + " panicked";
    return "task " + std::to_string(task_id) + " panicked with message \"" + message + "\"";
}

std::string TaskPool::cancelled_text(uint64_t task_id)
{
    return "task " + std::to_string(task_id) + " was cancelled";
}

uint64_t TaskPool::spawn(Job job, FailureHandler on_failure)
{
    std::unique_lock lock(m_mutex);
    uint64_t id = m_next_id++;
    // A job that comes after shutdown still uses up an id, so its cancellation text names a
    // distinct task.
    if (m_stopping) {
        lock.unlock();
        if (on_failure)
            on_failure(cancelled_text(id));
        return id;
    }
    // With one idle thread, two quick calls can make the queue 2 against 1 idle, and the second
    // job gets a new thread.
    m_queue.push_back({ id, std::move(job), std::move(on_failure) });
    // An idle thread counts as idle until it runs again, so compare with the
    // queue: every queued job beyond the idle threads gets a thread of its own.
    if (m_queue.size() > m_idle_threads && m_threads.size() < m_max_threads)
        m_threads.emplace_back([this] { worker_loop(); });
    else
        m_wake.notify_one();
    return id;
}

void TaskPool::worker_loop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        while (m_queue.empty() && !m_stopping) {
            ++m_idle_threads;
            m_wake.wait(lock);
            --m_idle_threads;
        }
        if (m_queue.empty() && m_stopping)
            return;
        Entry entry = std::move(m_queue.front());
        m_queue.pop_front();
        ++m_running;
        lock.unlock();
        try {
            entry.job(entry.id);
        } catch (std::exception const& error) {
            if (entry.on_failure)
                entry.on_failure(panicked_text(entry.id, error.what()));
        } catch (...) {
            // An empty message selects the text without a quoted part.
            if (entry.on_failure)
                entry.on_failure(panicked_text(entry.id, {}));
        }
        lock.lock();
        // Counted down after the failure handler, so wait_idle also waits for that handler to
        // return.
        --m_running;
        if (m_running == 0 && m_queue.empty())
            m_idle.notify_all();
    }
}

// Must not be called from a job, whose own running count would keep the wait from ending.
void TaskPool::wait_idle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_running == 0 && m_queue.empty(); });
}

bool TaskPool::idle()
{
    std::lock_guard lock(m_mutex);
    return m_running == 0 && m_queue.empty();
}

void TaskPool::shutdown()
{
    std::deque<Entry> dropped;
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping && m_threads.empty())
            return;
        m_stopping = true;
        dropped.swap(m_queue);
        threads.swap(m_threads);
    }
    // Done after the lock is released, because a worker needs the mutex to finish and be joined.
    m_wake.notify_all();
    for (auto& entry : dropped) {
        if (entry.on_failure)
            entry.on_failure(cancelled_text(entry.id));
    }
    for (auto& thread : threads)
        thread.join();
    m_idle.notify_all();
}

}

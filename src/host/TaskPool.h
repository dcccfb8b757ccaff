#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pavix::host {

// The task runtime of background commands: a pool that grows a thread when
// every thread is busy (so a long directory walk never delays a dialog or an
// image fetch) and lets idle threads go after a while.
class TaskPool {
public:
    // A job receives its task id. `on_failure` is called with the runtime's
    // text when the job throws or is dropped unrun; it must not throw.
    using Job = std::function<void(uint64_t task_id)>;
    using FailureHandler = std::function<void(std::string const& text)>;

    explicit TaskPool(size_t max_threads = 64);
    ~TaskPool();
    TaskPool(TaskPool const&) = delete;
    TaskPool& operator=(TaskPool const&) = delete;

    // Queues `job`; returns its task id.
    uint64_t spawn(Job job, FailureHandler on_failure);

    // Drops queued jobs (each answers "task N was cancelled") and waits for
    // running ones.
    void shutdown();

    // Blocks until no job is queued or running.
    void wait_idle();
    bool idle();

    static std::string panicked_text(uint64_t task_id, std::string const& message);
    static std::string cancelled_text(uint64_t task_id);

private:
    struct Entry {
        uint64_t id;
        Job job;
        FailureHandler on_failure;
    };
    void worker_loop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Entry> m_queue;
    std::vector<std::thread> m_threads;
    size_t m_max_threads;
    size_t m_idle_threads { 0 };
    size_t m_running { 0 };
    uint64_t m_next_id { 1 };
    bool m_stopping { false };
};

}

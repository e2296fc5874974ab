#pragma once

#include "Result.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quill::shell {

// The pool for short tasks (file reads, folder scans, handing a path to the file manager): at most
// max_workers threads, started as tasks find every worker busy and kept for later tasks; further
// tasks wait in order. Children's streams never take a worker: they have threads of their own.
// Thread-safe.
//
// Not GLib's GThreadPool: when it can't start a thread, g_thread_pool_push still queues the task,
// so with no thread running the task would wait for good; here that task fails at once, with
// the system's reason (ExecutorDeathTest checks it). Its shared threads would not carry our name
// either.
class Executor {
public:
    static constexpr std::size_t max_workers = 8;

    static Executor& shared();

    // Queues the task. Fails, without queueing it, only when no worker runs and none can be
    // started: "unable to start a thread: " and the system's reason.
    Result<void> spawn(std::function<void()> task);

    std::size_t worker_count();

    Executor();
    ~Executor();

private:
    void worker_loop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    std::vector<std::thread> m_workers;
    std::size_t m_idle { 0 };
    bool m_stopping { false };
};

} // namespace quill::shell

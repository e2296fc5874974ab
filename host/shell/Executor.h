#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quill::shell {

// The asynchronous task executor: workers are created on first use and reused.
// Thread-safe. Tasks may block (a forwarding task waits on its child's queue), so a task
// submitted while every worker is busy starts a further worker rather than waiting behind them.
class Executor {
public:
    static Executor& shared();

    void spawn(std::function<void()> task);

    ~Executor();

private:
    Executor();
    void worker_loop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    std::vector<std::thread> m_workers;
    std::size_t m_idle { 0 };
    bool m_stopping { false };
};

} // namespace quill::shell

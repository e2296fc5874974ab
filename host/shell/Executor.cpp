#include "Executor.h"

namespace quill::shell {

Executor& Executor::shared()
{
    // Created on first use; lives until the process ends so that late tasks still find it.
    static Executor* executor = new Executor;
    return *executor;
}

Executor::Executor() = default;

Executor::~Executor()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (auto& worker : m_workers)
        worker.join();
}

void Executor::spawn(std::function<void()> task)
{
    std::unique_lock lock(m_mutex);
    m_tasks.push_back(std::move(task));
    // Workers start on first use, one per logical processor; a task that finds every worker busy
    // (forwarding tasks block on their child's queue) gets one more, so no child waits on another.
    if (m_idle < m_tasks.size())
        m_workers.emplace_back([this] { worker_loop(); });
    lock.unlock();
    m_wake.notify_one();
}

void Executor::worker_loop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        ++m_idle;
        m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
        --m_idle;
        if (m_tasks.empty())
            return;
        auto task = std::move(m_tasks.front());
        m_tasks.pop_front();
        lock.unlock();
        task();
        lock.lock();
    }
}

} // namespace quill::shell

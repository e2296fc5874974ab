#include "Executor.h"

#include "CatchAll.h"

#include <cstdio>
#include <exception>
#include <pthread.h>
#include <system_error>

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

Result<void> Executor::spawn(std::function<void()> task)
{
    std::unique_lock lock(m_mutex);
    if (m_idle <= m_tasks.size() && m_workers.size() < max_workers) {
        try {
            m_workers.emplace_back([this] { worker_loop(); });
        } catch (std::system_error const& error) {
            // The workers there are will get to the task; with none there is nobody to run it.
            if (m_workers.empty())
                return make_error("unable to start a thread: " + os_error_text(error.code().value()));
        }
    }
    m_tasks.push_back(std::move(task));
    lock.unlock();
    m_wake.notify_one();
    return {};
}

std::size_t Executor::worker_count()
{
    std::lock_guard lock(m_mutex);
    return m_workers.size();
}

void Executor::worker_loop()
{
    pthread_setname_np(pthread_self(), "quill-worker");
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
        // A task that throws costs only itself; the worker goes on with the next.
        catch_all(task, [](char const* why) { report_failure("a background task failed", why); });
        task = nullptr;
        lock.lock();
    }
}

} // namespace quill::shell

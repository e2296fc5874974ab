#include "MainThread.h"

#include "CatchAll.h"

#include <cstdio>
#include <deque>
#include <exception>
#include <glib.h>
#include <mutex>

namespace quill::shell {

namespace {

struct MainQueue {
    std::mutex mutex;
    std::deque<std::function<void()>> tasks;
    bool wake_pending { false };
};

MainQueue& main_queue()
{
    static MainQueue* queue = new MainQueue;
    return *queue;
}

gboolean drain(gpointer)
{
    auto& queue = main_queue();
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(queue.mutex);
        batch.swap(queue.tasks);
        queue.wake_pending = false;
    }
    // No exception may unwind into the main loop: a task that throws costs only itself.
    for (auto& task : batch)
        catch_all(task, [](char const* why) { report_failure("a task of the event loop failed", why); });
    return G_SOURCE_REMOVE;
}

} // namespace

void post_to_main(std::function<void()> task)
{
    auto& queue = main_queue();
    bool wake = false;
    {
        std::lock_guard lock(queue.mutex);
        queue.tasks.push_back(std::move(task));
        if (!queue.wake_pending) {
            queue.wake_pending = true;
            wake = true;
        }
    }
    // One wake-up per batch: later posts join the queue until the loop drains it. Attaching the
    // source wakes the context; the task never runs inside the caller, even on the loop thread.
    if (wake)
        g_idle_add_full(G_PRIORITY_DEFAULT, drain, nullptr, nullptr);
}

bool is_main_thread()
{
    return g_main_context_is_owner(g_main_context_default());
}

} // namespace quill::shell

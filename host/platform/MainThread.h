#pragma once

#include "GRefPtr.h"

#include <functional>

namespace quill::shell {

// The one way other threads hand work to the event loop: the task is queued and the default
// main context is woken once. Safe to call from any thread; tasks run in the order posted.
void post_to_main(std::function<void()> task);

// True on the thread that owns the default main context (the event-loop thread).
bool is_main_thread();

// Drops the last reference of a WebKit object on the main thread, wherever its owner dies.
template<typename T>
void release_on_main(GRefPtr<T> object)
{
    if (!object || is_main_thread())
        return;
    post_to_main([held = std::move(object)] { });
}

} // namespace quill::shell

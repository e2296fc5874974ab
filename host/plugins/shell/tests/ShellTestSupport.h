#pragma once

// Shared by the shell plug-in's tests.

#include "calls/Channel.h"
#include "plugins/shell/ChildProcess.h"

#include <chrono>
#include <thread>

#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <sys/syscall.h>
#include <sys/types.h>
#include <vector>

namespace quill::plugins::process::test_support {

// Records deliveries instead of running page scripts: the real channel needs a web view, which
// the window tests drive. It can refuse the first deliveries, as a page that isn't ready would.
class RecordingChannel final : public shell::Channel {
public:
    std::uint32_t id() const override { return 1; }
    bool deliver(std::uint64_t index, nlohmann::json const& message) override
    {
        std::lock_guard lock(mutex);
        attempts.push_back(index);
        if (refusals_left > 0) {
            --refusals_left;
            return false;
        }
        messages.push_back(message);
        indices.push_back(index);
        changed.notify_all();
        return true;
    }
    void end(std::uint64_t count) override
    {
        std::lock_guard lock(mutex);
        end_index = count;
        ++end_calls;
        changed.notify_all();
    }
    bool ended()
    {
        std::lock_guard lock(mutex);
        return end_index.has_value();
    }
    // Waits (up to limit) until test, called under the mutex, holds; answers whether it does.
    template<typename Test>
    bool wait_until(Test test, std::chrono::milliseconds limit = std::chrono::minutes(1))
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, test);
    }
    bool wait_for_end(std::chrono::milliseconds limit = std::chrono::minutes(1))
    {
        return wait_until([this] { return end_index.has_value(); }, limit);
    }
    // Every holder of the channel handed out by held() has let it go.
    void released()
    {
        std::lock_guard lock(mutex);
        let_go = true;
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool let_go { false };
    int refusals_left { 0 };
    std::vector<std::uint64_t> attempts;
    std::vector<std::uint64_t> indices;
    std::vector<nlohmann::json> messages;
    std::optional<std::uint64_t> end_index;
    int end_calls { 0 };
};

// The channel, lent to the child's forwarding thread; the caller keeps it alive until the end.
inline std::shared_ptr<shell::Channel> lent(RecordingChannel& channel)
{
    return std::shared_ptr<shell::Channel>(&channel, [](shell::Channel*) { });
}

// The channel, kept alive by what it is handed to; once the last of them lets it go (the
// forwarding thread has ended, so it delivers nothing more), channel->released() is called.
inline std::shared_ptr<shell::Channel> held(std::shared_ptr<RecordingChannel> const& channel)
{
    return std::shared_ptr<shell::Channel>(channel.get(), [keep = channel](shell::Channel*) { keep->released(); });
}

// Forwards the child's events on its own thread and waits (up to a minute) for the end marker.
inline bool forward_to_end(ChildProcess& child, RecordingChannel& channel, ForwardingOptions options = {})
{
    if (child.forward(lent(channel), nullptr, options).is_error())
        return false;
    return channel.wait_for_end();
}

// Polls test every 10 ms, up to limit, for what no event tells (a process's state in /proc).
template<typename Test>
bool eventually(Test test, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    auto const deadline = std::chrono::steady_clock::now() + limit;
    while (!test() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return test();
}

// The system call that the task (a process, or "self/task/TID" for a thread) is blocked in, and
// its first argument; nothing while it runs or once it is gone.
inline std::optional<std::pair<long, unsigned long>> blocked_in(std::string const& task)
{
    std::ifstream file("/proc/" + task + "/syscall");
    std::string number;
    std::string first;
    if (!(file >> number >> first) || number == "running")
        return std::nullopt;
    try {
        return std::pair { std::stol(number), std::stoul(first, nullptr, 16) };
    } catch (std::exception const&) {
        return std::nullopt;
    }
}


// Alive and not a zombie (a grandchild is reaped by whoever adopts it, maybe never in a container).
inline bool is_running(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string content;
    if (!std::getline(stat, content))
        return false;
    auto state = content.find(") ");
    return state != std::string::npos && content[state + 2] != 'Z';
}

// Waits (up to a minute) until process pid sleeps in a read of its standard input: it has found
// that input open and empty. False when it never does (its input ended, or it exited).
inline bool wait_until_reading_input(pid_t pid)
{
    auto reading = [pid] { return blocked_in(std::to_string(pid)) == std::pair<long, unsigned long> { SYS_read, 0 }; };
    eventually([&] { return reading() || !is_running(pid); }, std::chrono::minutes(1));
    return reading();
}

} // namespace quill::plugins::process::test_support

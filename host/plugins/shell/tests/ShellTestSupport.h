#pragma once

// Shared by the shell plug-in's tests.

#include "plugins/shell/ChildProcess.h"
#include "shell/Channel.h"

#include <chrono>
#include <thread>

#include <cstdint>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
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
        return true;
    }
    void end(std::uint64_t count) override
    {
        std::lock_guard lock(mutex);
        end_index = count;
        ++end_calls;
    }
    bool ended()
    {
        std::lock_guard lock(mutex);
        return end_index.has_value();
    }

    std::mutex mutex;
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

// Forwards the child's events on its own thread and waits (up to a minute) for the end marker.
inline bool forward_to_end(ChildProcess& child, RecordingChannel& channel, ForwardingOptions options = {})
{
    if (child.forward(lent(channel), nullptr, options).is_error())
        return false;
    for (int i = 0; i < 6000 && !channel.ended(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return channel.ended();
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

} // namespace quill::plugins::process::test_support

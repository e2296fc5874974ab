#include "Forwarding.h"

#include "Utf8.h"
#include "shell/MainThread.h"

#include <string>
#include <thread>

namespace quill::plugins::process {

namespace {

char const* event_name(ChildEvent::Kind kind)
{
    switch (kind) {
    case ChildEvent::Kind::Stdout:
        return "Stdout";
    case ChildEvent::Kind::Stderr:
        return "Stderr";
    case ChildEvent::Kind::Error:
        return "Error";
    case ChildEvent::Kind::Terminated:
        return "Terminated";
    }
    return "Error";
}

nlohmann::json optional_number(std::optional<int> value)
{
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

} // namespace

nlohmann::json spawn_event_message(ChildEvent const& event, OutputEncoding encoding)
{
    switch (event.kind) {
    case ChildEvent::Kind::Stdout:
    case ChildEvent::Kind::Stderr:
        if (encoding == OutputEncoding::Raw)
            return { { "event", event_name(event.kind) }, { "payload", event.line } };
        // A line that is not UTF-8 is replaced by the decoder's message; its bytes never reach the page.
        if (auto error = utf8_error(event.line))
            return { { "event", "Error" }, { "payload", *error } };
        return { { "event", event_name(event.kind) }, { "payload", std::string(event.line.begin(), event.line.end()) } };
    case ChildEvent::Kind::Error:
        return { { "event", "Error" }, { "payload", event.text } };
    case ChildEvent::Kind::Terminated:
        return { { "event", "Terminated" }, { "payload", { { "code", optional_number(event.code) }, { "signal", optional_number(event.signal) } } } };
    }
    return nullptr;
}

void forward_events(EventQueue& events, shell::Channel& channel, std::function<void()> const& on_terminated, ForwardingOptions options)
{
    std::uint64_t index = 0;
    while (auto event = events.take()) {
        if (event->kind == ChildEvent::Kind::Terminated && on_terminated)
            on_terminated();
        auto message = spawn_event_message(*event, options.encoding);
        while (!channel.deliver(index, message))
            std::this_thread::sleep_for(options.retry_interval);
        ++index;
        if (options.after_delivery)
            options.after_delivery();
    }
    channel.end(index);
}

DeliveryPacer::DeliveryPacer(int window)
    : m_window(window)
{
}

void DeliveryPacer::wait_for_room()
{
    std::unique_lock lock(m_mutex);
    ++m_in_flight;
    // Tasks posted to the loop run in order: when this one runs, the delivery's script has been handed on.
    shell::post_to_main([self = shared_from_this()] {
        {
            std::lock_guard lock(self->m_mutex);
            --self->m_in_flight;
        }
        self->m_room.notify_one();
    });
    m_room.wait(lock, [this] { return m_in_flight < m_window; });
}

} // namespace quill::plugins::process

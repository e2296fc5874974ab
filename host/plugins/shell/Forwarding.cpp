/*
 * Turns a child's events into the page's {event, payload} messages and pumps them from an
 * EventQueue into a channel. forward_events takes events until take() yields nothing, then asks
 * `last` for one final event unless the queue was abandoned. Each message is delivered with the
 * next index, starting at 0, and the channel is ended with the number delivered. on_terminated
 * runs before a "Terminated" message is built, so its effects come before the page sees it.
 */
#include "Forwarding.h"

#include "Utf8.h"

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
    // Reached only for a value outside the four enumerators, since the switch has no default.
    return "Error";
}

nlohmann::json optional_number(std::optional<int> value)
{
    // A normal exit gives {"code": 0, "signal": null}; a signalled child gives a null code and the
    // signal number.
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

} // namespace

nlohmann::json spawn_event_message(ChildEvent const& event, OutputEncoding encoding)
{
    switch (event.kind) {
    case ChildEvent::Kind::Stdout:
    case ChildEvent::Kind::Stderr:
        // In Raw mode the byte vector goes out unchecked, as a JSON array of numbers.
        if (encoding == OutputEncoding::Raw)
            return { { "event", event_name(event.kind) }, { "payload", event.line } };
        // A line that is not UTF-8 is replaced by the decoder's message; its bytes never reach the page.
        if (auto error = utf8_error(event.line))
            return { { "event", "Error" }, { "payload", *error } };
        // The payload keeps the line's terminator, for example "b\n".
        return { { "event", event_name(event.kind) }, { "payload", std::string(event.line.begin(), event.line.end()) } };
    case ChildEvent::Kind::Error:
        return { { "event", "Error" }, { "payload", event.text } };
    case ChildEvent::Kind::Terminated:
        return { { "event", "Terminated" }, { "payload", { { "code", optional_number(event.code) }, { "signal", optional_number(event.signal) } } } };
    }
    return nullptr;
}

void forward_events(EventQueue& events, shell::Channel& channel, std::function<void()> const& on_terminated, ForwardingOptions options,
    std::function<std::optional<ChildEvent>()> const& last)
{
    std::uint64_t index = 0;
    auto send = [&](ChildEvent const& event) {
        // An empty callback is skipped; Terminated is still delivered.
        if (event.kind == ChildEvent::Kind::Terminated && on_terminated)
            on_terminated();
        auto message = spawn_event_message(event, options.encoding);
        // There is no retry limit: a channel that always refuses keeps this thread here, and the
        // index stays the same on every attempt.
        while (!channel.deliver(index, message))
            std::this_thread::sleep_for(options.retry_interval);
        ++index;
    };
    while (auto event = events.take())
        send(*event);
    // After abandon(), the final event is not requested.
    if (last && !events.abandoned()) {
        if (auto event = last())
            send(*event);
    }
    // For example, three delivered messages give end(3).
    channel.end(index);
}

} // namespace quill::plugins::process

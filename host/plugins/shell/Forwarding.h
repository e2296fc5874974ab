#pragma once

#include "ChildEvent.h"
#include "EventQueue.h"
#include "calls/Channel.h"

#include <chrono>
#include <functional>
#include <optional>
#include <nlohmann/json.hpp>

namespace quill::plugins::process {

enum class OutputEncoding {
    Utf8, // lines as text, checked strictly
    Raw,  // lines as arrays of byte values
};

// The {event, payload} message the page receives for one event.
nlohmann::json spawn_event_message(ChildEvent const&, OutputEncoding);

struct ForwardingOptions {
    OutputEncoding encoding { OutputEncoding::Utf8 };
    std::chrono::milliseconds retry_interval { 15 };
};

// A child's forwarding: takes its events in order, then the one that last gives once the queue
// is done (the child's end), calls on_terminated before "Terminated" is sent, delivers each with
// the next index (a failed delivery is repeated with the same index until it goes through) and
// ends the channel after the last event. Blocks until then, on a thread of the child's own.
void forward_events(EventQueue&, shell::Channel&, std::function<void()> const& on_terminated, ForwardingOptions = {},
    std::function<std::optional<ChildEvent>()> const& last = {});

} // namespace quill::plugins::process

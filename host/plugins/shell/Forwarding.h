#pragma once

#include "ChildEvent.h"
#include "EventQueue.h"
#include "shell/Channel.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <functional>
#include <memory>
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
    // Called after each delivery that went through; may block to keep the deliveries that are
    // still waiting for the event loop bounded.
    std::function<void()> after_delivery;
};

// Keeps at most `window` deliveries of one channel queued for the event loop: a delivery only
// posts its script, so without this a child faster than the page would pile scripts up in
// memory. Thread-safe; wait_for_room() is called from the forwarding task, never the loop.
class DeliveryPacer : public std::enable_shared_from_this<DeliveryPacer> {
public:
    explicit DeliveryPacer(int window);
    void wait_for_room();

private:
    std::mutex m_mutex;
    std::condition_variable m_room;
    int m_in_flight { 0 };
    int const m_window;
};

// A child's forwarding task: takes its events in order, calls on_terminated before "Terminated"
// is sent, delivers each with the next index (a failed delivery is repeated with the same index
// until it goes through) and ends the channel after the last event. Blocks until then; runs on
// an executor thread.
void forward_events(EventQueue&, shell::Channel&, std::function<void()> const& on_terminated, ForwardingOptions = {});

} // namespace quill::plugins::process

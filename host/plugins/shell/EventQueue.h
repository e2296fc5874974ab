#pragma once

#include "ChildEvent.h"

#include <condition_variable>
#include <mutex>
#include <optional>

namespace quill::plugins::process {

// A queue that holds one event: a producer with an event in hand waits until the consumer has
// taken the previous one, so a slow page slows the child down instead of losing lines.
// Thread-safe: the producers (the two readers) and one consumer (the child's forwarding thread).
class EventQueue {
public:
    explicit EventQueue(int producers);

    // Waits for room. Returns false, dropping the event, once the queue has been abandoned.
    bool put(ChildEvent event);

    // A producer has queued its last event.
    void producer_done();

    // The next event; nothing once every producer is done and the queue is empty, or once it has
    // been abandoned.
    std::optional<ChildEvent> take();

    // Nobody will take events any more (the start failed half-way): producers stop waiting.
    void abandon();
    bool abandoned();

private:
    std::mutex m_mutex;
    std::condition_variable m_room;  // producers wait here
    std::condition_variable m_ready; // the consumer waits here
    std::optional<ChildEvent> m_slot;
    int m_producers;
    bool m_abandoned { false };
};

} // namespace quill::plugins::process

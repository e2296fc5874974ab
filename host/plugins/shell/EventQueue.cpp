#include "EventQueue.h"

#include <thread>

namespace quill::plugins::process {

namespace {

// While a child streams, the other side frees the slot or fills it within microseconds. Giving
// it a few turns before sleeping saves two thread wake-ups per line; an idle child still ends up
// sleeping on the condition variable.
constexpr int turns_before_sleeping = 64;

template<typename Ready>
void wait_for(std::unique_lock<std::mutex>& lock, std::condition_variable& condition, Ready ready)
{
    for (int turn = 0; turn < turns_before_sleeping && !ready(); ++turn) {
        lock.unlock();
        std::this_thread::yield();
        lock.lock();
    }
    condition.wait(lock, ready);
}

} // namespace

EventQueue::EventQueue(int producers)
    : m_producers(producers)
{
}

bool EventQueue::put(ChildEvent event)
{
    std::unique_lock lock(m_mutex);
    wait_for(lock, m_room, [this] { return m_abandoned || !m_slot; });
    if (m_abandoned)
        return false;
    m_slot = std::move(event);
    lock.unlock();
    m_ready.notify_one();
    return true;
}

void EventQueue::producer_done()
{
    {
        std::lock_guard lock(m_mutex);
        --m_producers;
    }
    m_ready.notify_one();
}

std::optional<ChildEvent> EventQueue::take()
{
    std::unique_lock lock(m_mutex);
    wait_for(lock, m_ready, [this] { return m_abandoned || m_slot || m_producers == 0; });
    if (m_abandoned || !m_slot)
        return std::nullopt;
    auto event = std::move(m_slot);
    m_slot.reset();
    lock.unlock();
    m_room.notify_one();
    return event;
}

void EventQueue::abandon()
{
    {
        std::lock_guard lock(m_mutex);
        m_abandoned = true;
        m_slot.reset();
    }
    m_room.notify_all();
    m_ready.notify_all();
}

bool EventQueue::abandoned()
{
    std::lock_guard lock(m_mutex);
    return m_abandoned;
}

} // namespace quill::plugins::process

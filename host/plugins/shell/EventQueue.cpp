#include "EventQueue.h"

namespace quill::plugins::process {

EventQueue::EventQueue(int producers)
    : m_producers(producers)
{
}

bool EventQueue::put(ChildEvent event)
{
    std::unique_lock lock(m_mutex);
    m_room.wait(lock, [this] { return m_abandoned || !m_slot; });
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
    m_ready.wait(lock, [this] { return m_abandoned || m_slot || m_producers == 0; });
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

} // namespace quill::plugins::process

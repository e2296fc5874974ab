/*
 * Stores large channel messages under numbers handed out under one mutex until the page fetches
 * each one once.
 */
#include "HeldMessages.h"

namespace quill::bridge {

std::uint32_t HeldMessages::hold(nlohmann::json message)
{
    std::lock_guard lock(m_mutex);
    // Numbers wrap after 2^32 holds; skip any still waiting (and 0, which reads as "none").
    std::uint32_t number;
    // m_next wraps to 0 after the largest value; that number is skipped, as is any still in the
    // map.
    do
        number = m_next++;
    while (number == 0 || m_messages.contains(number));
    m_messages.emplace(number, std::move(message));
    return number;
}

std::optional<nlohmann::json> HeldMessages::take(std::uint32_t number)
{
    std::lock_guard lock(m_mutex);
    auto it = m_messages.find(number);
    if (it == m_messages.end())
        return std::nullopt;
    // Moved out before erasing, so the map entry's storage is not copied.
    auto message = std::move(it->second);
    m_messages.erase(it);
    return message;
}

std::size_t HeldMessages::size() const
{
    std::lock_guard lock(m_mutex);
    return m_messages.size();
}

} // namespace quill::bridge

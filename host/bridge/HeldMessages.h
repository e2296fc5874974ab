#pragma once

#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <unordered_map>

namespace quill::bridge {

// Channel messages too large to travel inside a delivery script, kept until the page fetches them.
// Thread-safe: deliveries hold from executor threads, the fetch command takes on the event loop.
class HeldMessages {
public:
    std::uint32_t hold(nlohmann::json message);
    // Removes and returns the message; nothing when the number is unknown or already fetched.
    std::optional<nlohmann::json> take(std::uint32_t number);
    std::size_t size() const;

private:
    mutable std::mutex m_mutex;
    std::uint32_t m_next { 1 };
    std::unordered_map<std::uint32_t, nlohmann::json> m_messages;
};

} // namespace quill::bridge

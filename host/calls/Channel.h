#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace quill::shell {

// How the page names a channel among a call's arguments: this prefix, then the channel's id.
inline constexpr std::string_view channel_prefix = "__CHANNEL__:";

// The id of a channel reference (channel_prefix, then a decimal u32), or nothing for any other text.
std::optional<std::uint32_t> channel_id_of(std::string_view reference);

// The host's end of a page-side channel: bound to the calling web view and to the callback id
// that the page sent as "__CHANNEL__:<id>". Thread-safe: deliveries come from executor threads.
// The caller numbers the messages (0, 1, 2, ...) and retries a failed delivery with the same
// index; the channel itself keeps no counter.
class Channel {
public:
    virtual ~Channel() = default;

    virtual std::uint32_t id() const = 0;

    // Hands {message, index} to the page. Returns false when the page could not be reached
    // (the web view is gone or the script could not be queued); the message was not delivered.
    virtual bool deliver(std::uint64_t index, nlohmann::json const& message) = 0;

    // Sends the end marker {end: true, index: message_count}. Called exactly once, last.
    virtual void end(std::uint64_t message_count) = 0;
};

} // namespace quill::shell

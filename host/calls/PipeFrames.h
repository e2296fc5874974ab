#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

// The frames of the pipe between the web process and the host, the same both ways: a 32-bit
// length, the web page's id, the id of the document's script world that sent the call (both 64
// bits) and a text, the integers in this machine's byte order (both ends run on it). The length
// counts the ids and the text. An answer carries its call's ids back. Header-only: the
// web-process extension shares it.
namespace quill::shell::pipe {

// The longest call text the pipe carries: the host's 4 MiB bound on a call's arguments, and room
// for its invoke key, ids and command key. A longer call goes by the message handler.
inline constexpr std::size_t max_call_text = 4 * 1024 * 1024 + 64 * 1024;

inline constexpr std::size_t ids_size = 2 * sizeof(std::uint64_t);
inline constexpr std::size_t header_size = sizeof(std::uint32_t) + ids_size;

struct Frame {
    std::uint64_t page { 0 };
    std::uint64_t world { 0 };
    std::string text;
};

// The length field of a frame with a text of `text_size` bytes; nothing when it doesn't fit in 32 bits.
inline std::optional<std::uint32_t> frame_length(std::size_t text_size)
{
    if (text_size > std::numeric_limits<std::uint32_t>::max() - ids_size)
        return std::nullopt;
    return std::uint32_t(ids_size + text_size);
}

// Nothing for a text too long for any frame.
inline std::optional<std::string> encode(std::uint64_t page, std::uint64_t world, std::string_view text)
{
    auto known = frame_length(text.size());
    if (!known)
        return std::nullopt;
    std::uint32_t length = *known;
    std::string frame(header_size + text.size(), '\0');
    std::memcpy(frame.data(), &length, sizeof length);
    std::memcpy(frame.data() + sizeof length, &page, sizeof page);
    std::memcpy(frame.data() + sizeof length + sizeof page, &world, sizeof world);
    std::memcpy(frame.data() + header_size, text.data(), text.size());
    return frame;
}

// Collects what a socket gives and cuts it into frames. A frame whose text is over the limit
// breaks the reader for good, before that text is buffered.
class FrameReader {
public:
    explicit FrameReader(std::size_t max_text)
        : m_max_text(max_text)
    {
    }

    void append(char const* data, std::size_t size) { m_buffer.append(data, size); }

    // Applies from the next frame on.
    void set_max_text(std::size_t max_text) { m_max_text = max_text; }

    // The next whole frame, or nothing until more comes (or once the reader is broken).
    std::optional<Frame> next()
    {
        if (m_broken || m_buffer.size() - m_start < header_size)
            return std::nullopt;
        std::uint32_t length;
        std::memcpy(&length, m_buffer.data() + m_start, sizeof length);
        if (length < ids_size || length - ids_size > m_max_text) {
            m_broken = true;
            m_buffer.clear();
            return std::nullopt;
        }
        if (m_buffer.size() - m_start < sizeof length + length) {
            compact();
            return std::nullopt;
        }
        Frame frame;
        std::memcpy(&frame.page, m_buffer.data() + m_start + sizeof length, sizeof frame.page);
        std::memcpy(&frame.world, m_buffer.data() + m_start + sizeof length + sizeof frame.page, sizeof frame.world);
        frame.text.assign(m_buffer, m_start + header_size, length - ids_size);
        m_start += sizeof length + length;
        if (m_start == m_buffer.size()) {
            m_buffer.clear();
            m_start = 0;
        }
        return frame;
    }

    bool broken() const { return m_broken; }

private:
    void compact()
    {
        m_buffer.erase(0, m_start);
        m_start = 0;
    }

    std::size_t m_max_text;
    std::string m_buffer;
    std::size_t m_start { 0 };
    bool m_broken { false };
};

} // namespace quill::shell::pipe

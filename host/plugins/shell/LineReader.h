#pragma once

#include "platform/Result.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace quill::plugins::process {

// Cuts a byte stream into lines through a fixed buffer. A line ends after the first LF in the
// buffered data, else after its first CR; the terminator stays in the line and what follows it
// stays buffered. Data without either joins the line and the buffer is refilled, up to
// `longest_line` bytes: a longer line (a minified bundle on one line) comes in pieces of at most that
// many bytes, cut between UTF-8 characters, so that neither the host nor the page holds it whole.
// Used by one thread at a time.
class LineReader {
public:
    static constexpr std::size_t buffer_size = 8192;
    static constexpr std::size_t longest_line = 64 * 1024;

    // Behaves like read(2): bytes read, 0 at the end, -1 with errno set.
    using Source = std::function<ssize_t(std::uint8_t* buffer, std::size_t capacity)>;

    explicit LineReader(Source source);
    static LineReader for_fd(int fd);

    // The next line; nothing at the end of the stream; the system's error text for a failed read.
    // A piece collected before a failed read is returned first, the failure on the next call.
    Result<std::optional<std::vector<std::uint8_t>>> next_line();

private:
    Source m_source;
    std::array<std::uint8_t, buffer_size> m_buffer {};
    // The start of a character that the last cut moved to the next piece: at most three bytes.
    std::vector<std::uint8_t> m_carry;
    std::size_t m_start { 0 };
    std::size_t m_end { 0 };
    std::optional<int> m_failed_errno;
    bool m_at_end { false };
};

} // namespace quill::plugins::process

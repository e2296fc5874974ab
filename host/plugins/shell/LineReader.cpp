/*
 * Implements LineReader::next_line on top of the fixed buffer, whose unread part lies between
 * m_start and m_end. Each call starts with any carried bytes, refills from the source only when
 * the buffer is used up, and returns one line or one piece of a long line. State that survives
 * between calls includes the leftover buffered bytes, the carried partial character and the end
 * flag. It also keeps the errno of a failed read, after which every call reports that error.
 */
#include "LineReader.h"

#include "Utf8.h"

#include <algorithm>
#include <cerrno>
#include <utility>
#include <unistd.h>

namespace quill::plugins::process {

LineReader::LineReader(Source source)
    : m_source(std::move(source))
{
}

LineReader LineReader::for_fd(int fd)
{
    // The lambda only reads from fd; the reader never closes it.
    return LineReader([fd](std::uint8_t* buffer, std::size_t capacity) { return ::read(fd, buffer, capacity); });
}

Result<std::optional<std::vector<std::uint8_t>>> LineReader::next_line()
{
    // A failure is sticky: once a read has failed, every later call returns the same error text.
    if (m_failed_errno)
        return make_error(os_error_text(*m_failed_errno));

    auto line = std::exchange(m_carry, {});
    for (;;) {
        if (m_start == m_end) {
            if (m_at_end)
                break;
            ssize_t count;
            // A read interrupted by a signal is repeated rather than reported.
            do {
                count = m_source(m_buffer.data(), m_buffer.size());
            } while (count < 0 && errno == EINTR);
            if (count < 0) {
                m_failed_errno = errno;
                // Bytes already gathered are handed out first, and the error follows on the next
                // call.
                if (line.empty())
                    return make_error(os_error_text(*m_failed_errno));
                return std::optional(std::move(line));
            }
            if (count == 0) {
                m_at_end = true;
                break;
            }
            m_start = 0;
            m_end = static_cast<std::size_t>(count);
        }

        auto const begin = m_buffer.begin() + m_start;
        auto const end = m_buffer.begin() + m_end;
        // LF is searched for before CR: for buffered "a\r\nb" the line is "a\r\n", not "a\r".
        auto terminator = std::find(begin, end, std::uint8_t('\n'));
        if (terminator == end)
            terminator = std::find(begin, end, std::uint8_t('\r'));
        auto const through = terminator == end ? end : terminator + 1;
        // Clips the line to longest_line. For example, with 65530 bytes gathered and 20 buffered
        // without a terminator, only 6 are taken.
        auto const taken = std::min(static_cast<std::size_t>(through - begin), longest_line - line.size());
        line.insert(line.end(), begin, begin + static_cast<std::ptrdiff_t>(taken));
        m_start += taken;
        // A terminator counts only if it fit inside the clip; otherwise the piece is handled by
        // the length check below.
        if (terminator != end && begin + static_cast<std::ptrdiff_t>(taken) == through)
            return std::optional(std::move(line));
        if (line.size() == longest_line) {
            // A trailing character that is not complete moves into m_carry, so the next piece
            // starts with it.
            auto const cut = static_cast<std::ptrdiff_t>(utf8_cut(line));
            m_carry.assign(line.begin() + cut, line.end());
            line.erase(line.begin() + cut, line.end());
            return std::optional(std::move(line));
        }
    }
    // An empty line at the end of the stream means end of stream, returned as nothing.
    if (line.empty())
        return std::optional<std::vector<std::uint8_t>> {};
    return std::optional(std::move(line));
}

} // namespace quill::plugins::process

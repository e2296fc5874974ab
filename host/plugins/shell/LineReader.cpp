#include "LineReader.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace quill::plugins::process {

LineReader::LineReader(Source source)
    : m_source(std::move(source))
{
}

LineReader LineReader::for_fd(int fd)
{
    return LineReader([fd](std::uint8_t* buffer, std::size_t capacity) { return ::read(fd, buffer, capacity); });
}

Result<std::optional<std::vector<std::uint8_t>>> LineReader::next_line()
{
    if (m_failed_errno)
        return make_error(os_error_text(*m_failed_errno));

    std::vector<std::uint8_t> line;
    for (;;) {
        if (m_start == m_end) {
            if (m_at_end)
                break;
            ssize_t count;
            do {
                count = m_source(m_buffer.data(), m_buffer.size());
            } while (count < 0 && errno == EINTR);
            if (count < 0) {
                m_failed_errno = errno;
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
        auto terminator = std::find(begin, end, std::uint8_t('\n'));
        if (terminator == end)
            terminator = std::find(begin, end, std::uint8_t('\r'));
        if (terminator != end) {
            line.insert(line.end(), begin, terminator + 1);
            m_start += static_cast<std::size_t>(terminator + 1 - begin);
            return std::optional(std::move(line));
        }
        line.insert(line.end(), begin, end);
        m_start = m_end;
    }
    if (line.empty())
        return std::optional<std::vector<std::uint8_t>> {};
    return std::optional(std::move(line));
}

} // namespace quill::plugins::process

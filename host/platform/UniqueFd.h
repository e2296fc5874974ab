/*
 * A move-only owner of one file descriptor, with -1 meaning none. Moving hands the descriptor on
 * and leaves the source empty.
 */
#pragma once

#include <unistd.h>
#include <utility>

namespace quill::shell {

// Owns one file descriptor; closes it when dropped.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd)
        : m_fd(fd)
    {
    }
    UniqueFd(UniqueFd&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        // A self-move keeps the descriptor instead of closing it.
        if (this != &other)
            reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    UniqueFd(UniqueFd const&) = delete;
    UniqueFd& operator=(UniqueFd const&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    // The caller closes what release hands back.
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd = -1)
    {
        // Any negative value counts as empty and is never closed.
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd { -1 };
};

} // namespace quill::shell

/*
 * Lets at most lines_per_second lines through in each one-second window read from the set clock;
 * the rest are only counted.
 */
#include "RateLimitedLog.h"

#include <cstdio>

namespace quill::shell {

void RateLimitedLog::set_clock(Clock clock)
{
    std::lock_guard lock(m_mutex);
    m_clock = std::move(clock);
}

void RateLimitedLog::report(std::string_view why)
{
    std::lock_guard lock(m_mutex);
    auto now = m_clock();
    if (now - m_window_start >= std::chrono::seconds(1)) {
        m_window_start = now;
        m_shown_in_window = 0;
    }
    if (m_shown_in_window >= lines_per_second) {
        ++m_not_shown;
        return;
    }
    ++m_shown_in_window;
    // The dropped count rides on the next shown line and then restarts: a sixth report within one
    // second is dropped, and the next window's first line ends with "(and 1 more not shown)".
    if (m_not_shown > 0) {
        std::fprintf(stderr, "%s%.*s (and %llu more not shown)\n", m_prefix.c_str(), int(why.size()), why.data(),
            static_cast<unsigned long long>(m_not_shown));
        m_not_shown = 0;
    } else {
        std::fprintf(stderr, "%s%.*s\n", m_prefix.c_str(), int(why.size()), why.data());
    }
}

} // namespace quill::shell

#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace quill::shell {

// One kind of standard-error line that a flood of its cause must not turn into a flood of lines:
// at most a few a second, and the next line shown says how many were left out. Thread-safe.
class RateLimitedLog {
public:
    // Each line is the prefix, then the reason.
    explicit RateLimitedLog(std::string prefix)
        : m_prefix(std::move(prefix))
    {
    }

    void report(std::string_view why);

private:
    static constexpr int lines_per_second = 5;

    std::string m_prefix;
    std::mutex m_mutex;
    std::chrono::steady_clock::time_point m_window_start;
    int m_shown_in_window { 0 };
    std::uint64_t m_not_shown { 0 };
};

} // namespace quill::shell

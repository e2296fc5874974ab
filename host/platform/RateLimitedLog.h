#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace quill::shell {

// One kind of standard-error line that a flood of its cause must not turn into a flood of lines:
// at most a few a second, and the next line shown says how many were left out. Thread-safe.
class RateLimitedLog {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // Each line is the prefix, then the reason.
    explicit RateLimitedLog(std::string prefix)
        : m_prefix(std::move(prefix))
    {
    }

    void report(std::string_view why);
    // The clock the second windows are read from; a test gives one it can move on.
    void set_clock(Clock clock);

private:
    static constexpr int lines_per_second = 5;

    std::string m_prefix;
    std::mutex m_mutex;
    Clock m_clock { std::chrono::steady_clock::now };
    std::chrono::steady_clock::time_point m_window_start;
    int m_shown_in_window { 0 };
    std::uint64_t m_not_shown { 0 };
};

} // namespace quill::shell

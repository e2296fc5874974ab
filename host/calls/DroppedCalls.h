#pragma once

#include <string_view>

namespace quill::shell {

class RateLimitedLog;

// The one standard-error line of a dropped call, at most a few a second; the next line shown says
// how many were left out. Thread-safe.
void report_dropped_call(std::string_view why);

// The log those lines go through, for a test to give it a clock of its own.
RateLimitedLog& dropped_call_log();

} // namespace quill::shell

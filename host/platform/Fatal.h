#pragma once

#include <string_view>

namespace quill::shell {

// Exit code of every fatal start-up failure.
inline constexpr int fatal_exit_code = 101;

// Writes the one failure report to standard error and ends the process with code 101.
[[noreturn]] void fatal(std::string_view report);

} // namespace quill::shell

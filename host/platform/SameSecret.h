#pragma once

#include <string_view>

namespace quill::shell {

// Compares in constant time, so that the time a refusal takes tells nothing about the secret.
// The one comparison of the invoke key. Thread-safe.
bool same_secret(std::string_view sent, std::string_view expected);

} // namespace quill::shell

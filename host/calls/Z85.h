#pragma once

#include "platform/Result.h"

#include <cstdint>
#include <span>
#include <string>

namespace quill::shell {

// Z85 text of the bytes (ZeroMQ RFC 32); the length must be a multiple of four.
Result<std::string> z85_encode(std::span<std::uint8_t const> bytes);

// 16 bytes from the kernel's random source, as 20 characters of Z85: this run's secrets. `what`
// names the secret in the error.
Result<std::string> draw_z85_secret(char const* what);

} // namespace quill::shell

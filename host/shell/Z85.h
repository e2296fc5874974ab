#pragma once

#include "Result.h"

#include <cstdint>
#include <span>
#include <string>

namespace quill::shell {

// Z85 text of the bytes (ZeroMQ RFC 32); the length must be a multiple of four.
Result<std::string> z85_encode(std::span<std::uint8_t const> bytes);

} // namespace quill::shell

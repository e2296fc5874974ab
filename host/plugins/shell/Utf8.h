#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace quill::plugins::process {

// Strict UTF-8 check of one output line. Returns nothing for valid text, else the decoder's
// message: "invalid utf-8 sequence of N bytes from index M" or, when the bytes end inside a
// sequence, "incomplete utf-8 byte sequence from index M". M is the offset of the first bad byte;
// N (1 to 3) is how many bytes were examined before the sequence proved wrong.
std::optional<std::string> utf8_error(std::span<std::uint8_t const> bytes);

// Where to cut `bytes` so that no character runs past the cut: before a lead byte near the end
// whose sequence would need more bytes than remain, else at the end. Invalid bytes are cut anywhere.
std::size_t utf8_cut(std::span<std::uint8_t const> bytes);

} // namespace quill::plugins::process

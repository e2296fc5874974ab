/*
 * Strict UTF-8 checks for output lines and a safe cut point for long-line pieces. utf8_error walks
 * one sequence at a time, using the lead byte's width and then the second byte's allowed range,
 * then the continuation bytes. utf8_cut looks back at most three bytes for a lead whose sequence
 * would run past the end.
 */
#include "Utf8.h"

namespace quill::plugins::process {

namespace {

// Continuation bytes have the form 10xxxxxx.
bool is_continuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

int sequence_width(std::uint8_t first)
{
    if (first < 0x80)
        return 1;
    if (first >= 0xC2 && first <= 0xDF)
        return 2;
    if (first >= 0xE0 && first <= 0xEF)
        return 3;
    if (first >= 0xF0 && first <= 0xF4)
        return 4;
    // This is 0 for continuation bytes, for C0 and C1 (which could only start overlong forms) and
    // for F5 through FF.
    return 0;
}

// The range the second byte must fall in, which rules out overlong forms, surrogates and
// code points above U+10FFFF.
bool second_byte_fits(std::uint8_t first, std::uint8_t second)
{
    switch (first) {
    case 0xE0:
        return second >= 0xA0 && second <= 0xBF;
    case 0xED:
        return second >= 0x80 && second <= 0x9F;
    case 0xF0:
        return second >= 0x90 && second <= 0xBF;
    case 0xF4:
        return second >= 0x80 && second <= 0x8F;
    default:
        return is_continuation(second);
    }
}

} // namespace

std::optional<std::string> utf8_error(std::span<std::uint8_t const> bytes)
{
    std::size_t index = 0;
    auto const size = bytes.size();
    // M is the lead byte's index. For "caf\351\n", 0xE9 wants three bytes but '\n' follows, giving
    // "invalid utf-8 sequence of 1 bytes from index 3".
    auto invalid = [&](int length) { return "invalid utf-8 sequence of " + std::to_string(length) + " bytes from index " + std::to_string(index); };
    auto incomplete = [&] { return "incomplete utf-8 byte sequence from index " + std::to_string(index); };

    while (index < size) {
        auto const first = bytes[index];
        auto const width = sequence_width(first);
        if (width == 1) {
            ++index;
            continue;
        }
        if (width == 0)
            return invalid(1);
        // A lead byte that is the very last byte is reported as incomplete, not invalid.
        if (index + 1 >= size)
            return incomplete();
        if (!second_byte_fits(first, bytes[index + 1]))
            return invalid(1);
        for (int offset = 2; offset < width; ++offset) {
            if (index + offset >= size)
                return incomplete();
            // For E2 82 41, the bad byte at offset 2 gives "invalid utf-8 sequence of 2 bytes".
            if (!is_continuation(bytes[index + offset]))
                return invalid(offset);
        }
        index += width;
    }
    return std::nullopt;
}

std::size_t utf8_cut(std::span<std::uint8_t const> bytes)
{
    // A character takes at most four bytes, so only a lead among the last three can run past the end.
    auto const size = bytes.size();
    for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
        auto const byte = bytes[size - back];
        if (is_continuation(byte))
            continue;
        // For data ending in E2 82, back 1 is a continuation and back 2 is a three-byte lead, so
        // the cut is at size-2. An ending in C3 A9 is complete, so the cut is at size. Invalid
        // leads have width 0 and never move the cut.
        return std::size_t(sequence_width(byte)) > back ? size - back : size;
    }
    return size;
}

} // namespace quill::plugins::process

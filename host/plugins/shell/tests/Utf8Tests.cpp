/*
 * Checks utf8_error against a table of byte strings, each run as its own parameterized case: valid
 * text, empty input included, gives no message, and each invalid case expects the exact message
 * naming how many bytes were read as a bad sequence and the index where it starts, or where an
 * unfinished sequence begins.
 */
#include "plugins/shell/Utf8.h"

#include <gtest/gtest.h>
#include <string>

using namespace quill::plugins::process;

namespace {

std::optional<std::string> check(std::string const& bytes)
{
    // Passes the string's bytes, reinterpreted as unsigned, with their count.
    return utf8_error({ reinterpret_cast<std::uint8_t const*>(bytes.data()), bytes.size() });
}

struct Case {
    char const* name;
    std::string bytes;
    std::optional<std::string> message;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(Case const& value, std::ostream* out) { *out << value.name; }

class Utf8Check : public testing::TestWithParam<Case> { };

TEST_P(Utf8Check, GivesTheDecodersMessage)
{
    EXPECT_EQ(check(GetParam().bytes), GetParam().message);
}

// Each case's name becomes its test name; where a bad byte follows a good lead, the count covers
// the bytes before it, and an invalid byte ahead of an unfinished sequence is the one reported.
INSTANTIATE_TEST_SUITE_P(Lines, Utf8Check,
    testing::Values(
        Case { "ascii", "plain text\r\n", std::nullopt },
        Case { "multibyte", "\xe6\x97\xa5\xe6\x9c\xac \xc3\xa9 \xf0\x9f\x98\x80\n", std::nullopt },
        Case { "empty", "", std::nullopt },
        Case { "latin1_byte", "caf\xe9\n", "invalid utf-8 sequence of 1 bytes from index 3" },
        Case { "shift_jis", "\x93\xfa\x96\x7b\n", "invalid utf-8 sequence of 1 bytes from index 0" },
        Case { "stray_continuation", "a\x80", "invalid utf-8 sequence of 1 bytes from index 1" },
        Case { "overlong_two_byte", "\xc0\xaf", "invalid utf-8 sequence of 1 bytes from index 0" },
        Case { "overlong_three_byte", "\xe0\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0" },
        Case { "surrogate", "ab\xed\xa0\x80", "invalid utf-8 sequence of 1 bytes from index 2" },
        Case { "third_byte_bad", "\xe6\x97x", "invalid utf-8 sequence of 2 bytes from index 0" },
        Case { "fourth_byte_bad", "\xf0\x9f\x98x", "invalid utf-8 sequence of 3 bytes from index 0" },
        Case { "above_max_code_point", "\xf4\x90\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0" },
        Case { "byte_f5", "\xf5\x80", "invalid utf-8 sequence of 1 bytes from index 0" },
        Case { "ends_after_lead", "ok\xe6", "incomplete utf-8 byte sequence from index 2" },
        Case { "ends_inside_four_byte", "\xf0\x9f\x98", "incomplete utf-8 byte sequence from index 0" },
        Case { "bad_before_incomplete", "\xff\xe6", "invalid utf-8 sequence of 1 bytes from index 0" }),
    [](auto const& info) { return std::string(info.param.name); });

} // namespace

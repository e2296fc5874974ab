/*
 * Tests LineReader by feeding it scripted reads through a fake Source and gathering what next_line
 * yields until end of input or an error. The case table checks where lines are cut. An LF always
 * ends a line, and a CR ends one only when no LF follows it in the data at hand. The longest_line
 * bound also cuts lines: a UTF-8 character straddling it moves whole into the next piece, while
 * invalid or stray bytes are cut exactly at it. A loop test checks that long valid text is split
 * only between characters, and a pipe test drives for_fd over a real descriptor.
 */
#include "plugins/shell/LineReader.h"
#include "plugins/shell/Utf8.h"

#include <cerrno>
#include <cstring>
#include <deque>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

using namespace quill::plugins::process;

namespace {

// Hands out the given chunks one read at a time; an entry "!EINTR" or "!EIO" fails that read.
LineReader::Source chunks(std::deque<std::string> pieces)
{
    // The lambda owns the deque and is mutable, so each call consumes the front entry. Once the
    // deque is empty it returns 0, which the reader takes as end of input.
    return [pieces = std::move(pieces)](std::uint8_t* buffer, std::size_t capacity) mutable -> ssize_t {
        if (pieces.empty())
            return 0;
        // The entry is removed before the failure check, so a failure marker fails one read only
        // and the next call goes on with the following entry.
        auto piece = std::move(pieces.front());
        pieces.pop_front();
        if (piece == "!EINTR" || piece == "!EIO") {
            errno = piece == "!EINTR" ? EINTR : EIO;
            return -1;
        }
        // A piece larger than the reader's buffer is split: the remainder goes back to the front,
        // so the next read continues exactly where this one stopped.
        if (piece.size() > capacity) {
            pieces.push_front(piece.substr(capacity));
            piece.resize(capacity);
        }
        std::memcpy(buffer, piece.data(), piece.size());
        return static_cast<ssize_t>(piece.size());
    };
}

// Drains the reader into strings. An error becomes a final "ERROR " plus its message, so cases can
// expect lines and a failure in one list.
std::vector<std::string> all_lines(LineReader& reader)
{
    std::vector<std::string> lines;
    for (;;) {
        auto line = reader.next_line();
        if (line.is_error()) {
            lines.push_back("ERROR " + line.error().message);
            return lines;
        }
        // A successful result holding no line means end of input.
        if (!line.value())
            return lines;
        lines.emplace_back(line.value()->begin(), line.value()->end());
    }
}

// The reads are the chunks the source hands out, in order; the lines are what the reader must
// yield.
struct Case {
    char const* name;
    std::deque<std::string> reads;
    std::vector<std::string> lines;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(Case const& value, std::ostream* out) { *out << value.name; }

class LineCutting : public testing::TestWithParam<Case> { };

TEST_P(LineCutting, CutsAtTheRule)
{
    LineReader reader(chunks(GetParam().reads));
    EXPECT_EQ(all_lines(reader), GetParam().lines);
}

std::string const long_line = std::string(20000, 'x');
// n bytes of x short of the longest line.
std::string short_of_bound(std::size_t n) { return std::string(LineReader::longest_line - n, 'x'); }
// Exactly longest_line bytes, so anything after it in the same line starts a new piece.
std::string const bound = short_of_bound(0);
std::string const sun = "\xe6\x97\xa5";            // 日, three bytes
std::string const smile = "\xf0\x9f\x98\x80";     // 😀, four bytes

// In lead_byte_last_before_the_bound the four-byte character would begin in the last slot before
// the bound, so all four bytes move on. In character_ending_at_the_bound_stays it fills the last
// four slots and stays. The 0xff and lone 0x80 bytes belong to no character, so the cut falls
// right at the bound.
INSTANTIATE_TEST_SUITE_P(Reads, LineCutting,
    testing::Values(
        Case { "crlf_in_one_read", { "a\r\nb\n" }, { "a\r\n", "b\n" } },
        Case { "crlf_split_across_reads", { "a\r", "\nb\n" }, { "a\r", "\n", "b\n" } },
        Case { "lone_cr_then_text_and_lf_in_one_read", { "a\rb\n" }, { "a\rb\n" } },
        Case { "lone_cr_ends_a_line_without_lf", { "a\rb" }, { "a\r", "b" } },
        Case { "no_final_terminator", { "one\ntwo" }, { "one\n", "two" } },
        Case { "piece_joins_next_read", { "ab", "c\nd", "e\n" }, { "abc\n", "de\n" } },
        Case { "line_longer_than_buffer", { long_line + "\n" }, { long_line + "\n" } },
        Case { "long_line_ending_in_cr_within_later_read", { long_line, "y\rz\n" }, { long_line + "y\rz\n" } },
        Case { "empty_lines", { "\n\n\r" }, { "\n", "\n", "\r" } },
        Case { "interrupted_read_repeated", { "a", "!EINTR", "b\n" }, { "ab\n" } },
        Case { "failed_read_after_a_piece", { "a\nb", "!EIO", "c\n" }, { "a\n", "b", "ERROR Input/output error (os error 5)" } },
        Case { "nothing", {}, {} },
        Case { "longest_line_whole", { short_of_bound(1) + "\n" }, { short_of_bound(1) + "\n" } },
        Case { "longer_line_cut_at_the_bound", { bound + "tail\n" }, { bound, "tail\n" } },
        Case { "terminator_past_the_bound", { bound + "\n" }, { bound, "\n" } },
        Case { "cut_into_several_pieces", { bound + bound + "end" }, { bound, bound, "end" } },
        Case { "character_straddling_the_bound_moves_whole", { short_of_bound(1) + sun + "\n" }, { short_of_bound(1), sun + "\n" } },
        Case { "lead_byte_last_before_the_bound", { short_of_bound(1) + smile }, { short_of_bound(1), smile } },
        Case { "character_ending_at_the_bound_stays", { short_of_bound(4) + smile + "y\n" }, { short_of_bound(4) + smile, "y\n" } },
        Case { "invalid_bytes_cut_at_the_bound", { short_of_bound(1) + "\xff\xff\n" }, { short_of_bound(1) + "\xff", "\xff\n" } },
        Case { "stray_continuations_cut_at_the_bound", { short_of_bound(2) + "\x80\x80\x80\x80\n" }, { short_of_bound(2) + "\x80\x80", "\x80\x80\n" } },
        Case { "cr_lf_straddling_the_bound", { short_of_bound(1) + "\r\n" }, { short_of_bound(1) + "\r", "\n" } },
        Case { "lone_cr_beyond_the_bound", { bound + "ab\rc" }, { bound, "ab\r", "c" } },
        Case { "failed_read_after_a_cut", { bound + "ab", "!EIO" }, { bound, "ab", "ERROR Input/output error (os error 5)" } }),
    [](auto const& info) { return std::string(info.param.name); });

// A long line of good text comes in pieces that are each good text and together the line: the
// cut never splits a character, wherever the characters fall against the bound.
TEST(LineReader, CutsLongTextBetweenCharacters)
{
    // Offsets 0 to 3 shift the repeating 3-, 4- and 2-byte characters against the bound, so each
    // character lands across it in turn.
    for (std::size_t offset = 0; offset < 4; ++offset) {
        std::string text = std::string(offset, 'x');
        while (text.size() < 3 * LineReader::longest_line)
            text += sun + smile + "\xc3\xa9";
        text += "\n";
        LineReader reader(chunks({ text }));
        auto pieces = all_lines(reader);
        // The text is at least three bounds long, so more than three pieces prove it was cut.
        ASSERT_GT(pieces.size(), 3u);
        std::string joined;
        for (auto const& piece : pieces) {
            EXPECT_LE(piece.size(), LineReader::longest_line);
            // Every piece must decode on its own, which fails if a cut split a character.
            EXPECT_EQ(utf8_error({ reinterpret_cast<std::uint8_t const*>(piece.data()), piece.size() }), std::nullopt) << "offset " << offset;
            joined += piece;
        }
        // The joined pieces equal the input, so no byte was dropped or added.
        EXPECT_EQ(joined, text);
    }
}

TEST(LineReader, ReadsARealPipe)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::string const data = "first\r\nsecond\n" + std::string(9000, 'z') + "\nlast";
    // The whole input is written and the write end closed before reading, so the reader meets end
    // of input after "last", which has no terminator.
    ASSERT_EQ(::write(fds[1], data.data(), data.size()), static_cast<ssize_t>(data.size()));
    ::close(fds[1]);
    auto reader = LineReader::for_fd(fds[0]);
    EXPECT_EQ(all_lines(reader), (std::vector<std::string> { "first\r\n", "second\n", std::string(9000, 'z') + "\n", "last" }));
    ::close(fds[0]);
}

} // namespace

#include "plugins/shell/LineReader.h"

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
    return [pieces = std::move(pieces)](std::uint8_t* buffer, std::size_t capacity) mutable -> ssize_t {
        if (pieces.empty())
            return 0;
        auto piece = std::move(pieces.front());
        pieces.pop_front();
        if (piece == "!EINTR" || piece == "!EIO") {
            errno = piece == "!EINTR" ? EINTR : EIO;
            return -1;
        }
        if (piece.size() > capacity) {
            pieces.push_front(piece.substr(capacity));
            piece.resize(capacity);
        }
        std::memcpy(buffer, piece.data(), piece.size());
        return static_cast<ssize_t>(piece.size());
    };
}

std::vector<std::string> all_lines(LineReader& reader)
{
    std::vector<std::string> lines;
    for (;;) {
        auto line = reader.next_line();
        if (line.is_error()) {
            lines.push_back("ERROR " + line.error().message);
            return lines;
        }
        if (!line.value())
            return lines;
        lines.emplace_back(line.value()->begin(), line.value()->end());
    }
}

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
        Case { "nothing", {}, {} }),
    [](auto const& info) { return std::string(info.param.name); });

TEST(LineReader, ReadsARealPipe)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::string const data = "first\r\nsecond\n" + std::string(9000, 'z') + "\nlast";
    ASSERT_EQ(::write(fds[1], data.data(), data.size()), static_cast<ssize_t>(data.size()));
    ::close(fds[1]);
    auto reader = LineReader::for_fd(fds[0]);
    EXPECT_EQ(all_lines(reader), (std::vector<std::string> { "first\r\n", "second\n", std::string(9000, 'z') + "\n", "last" }));
    ::close(fds[0]);
}

} // namespace

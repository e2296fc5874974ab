#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quill::bridge {

// A glob over labels and URLs: "*" matches any run of characters (also none), "?" exactly one,
// everything else itself, case-sensitively. Compiled once; matching allocates nothing.
class GlobPattern {
public:
    static GlobPattern compile(std::string_view pattern);

    bool matches(std::string_view text) const;
    std::string const& text() const { return m_text; }

private:
    struct Piece {
        enum class Kind { Literal, AnyOne, AnyRun } kind;
        std::string literal;
    };

    std::string m_text;
    std::vector<Piece> m_pieces;
    bool m_literal_only { true };
};

} // namespace quill::bridge

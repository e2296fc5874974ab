/*
 * Compiles a glob into a sequence of literal runs, single-character wildcards and star runs, then
 * matches text against that sequence. matches() walks the pieces greedily and, when a piece fails,
 * lets the most recent star absorb one more character and retries. Patterns without wildcards skip
 * this and compare the whole text directly.
 */
#include "GlobPattern.h"

namespace quill::bridge {

GlobPattern GlobPattern::compile(std::string_view pattern)
{
    // Example: "a**?b" compiles to Literal "a", AnyRun, AnyOne, Literal "b". An empty pattern has
    // no pieces and stays literal-only, so it matches only empty text.
    GlobPattern glob;
    glob.m_text = std::string(pattern);
    for (char c : pattern) {
        if (c == '*') {
            // Runs of "*" mean the same as one.
            if (glob.m_pieces.empty() || glob.m_pieces.back().kind != Piece::Kind::AnyRun)
                glob.m_pieces.push_back({ Piece::Kind::AnyRun, {} });
            glob.m_literal_only = false;
        } else if (c == '?') {
            glob.m_pieces.push_back({ Piece::Kind::AnyOne, {} });
            glob.m_literal_only = false;
        } else {
            if (glob.m_pieces.empty() || glob.m_pieces.back().kind != Piece::Kind::Literal)
                glob.m_pieces.push_back({ Piece::Kind::Literal, {} });
            glob.m_pieces.back().literal.push_back(c);
        }
    }
    return glob;
}

bool GlobPattern::matches(std::string_view text) const
{
    if (m_literal_only)
        return text == m_text;

    // Greedy matching with one backtrack point: the most recent "*".
    std::size_t piece = 0;
    std::size_t position = 0;
    std::size_t star_piece = std::string::npos;
    std::size_t star_position = 0;
    while (true) {
        // Once every piece is used but text remains, control falls through to the backtrack step
        // below.
        if (piece < m_pieces.size()) {
            auto const& current = m_pieces[piece];
            switch (current.kind) {
            case Piece::Kind::AnyRun:
                star_piece = piece++;
                star_position = position;
                continue;
            case Piece::Kind::AnyOne:
                if (position < text.size()) {
                    ++piece;
                    ++position;
                    continue;
                }
                break;
            case Piece::Kind::Literal:
                if (text.substr(position).starts_with(current.literal)) {
                    ++piece;
                    position += current.literal.size();
                    continue;
                }
                break;
            }
        } else if (position == text.size()) {
            return true;
        }
        // Example: "*b" on "ab" fails the literal at position 0, so the star takes "a" and "b"
        // then matches at 1. The match gives up once the star has swallowed the whole text.
        if (star_piece == std::string::npos || star_position >= text.size())
            return false;
        piece = star_piece + 1;
        position = ++star_position;
    }
}

} // namespace quill::bridge

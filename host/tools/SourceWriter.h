#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quill::tools {

// A C++ string literal holding exactly these bytes.
inline std::string cpp_string_literal(std::string_view text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c >= 0x20 && c < 0x7f && c != '?') {
            out += char(c);
        } else {
            // Octal escapes stop after three digits, so a following digit can't join them.
            out += '\\';
            out += char('0' + ((c >> 6) & 7));
            out += char('0' + ((c >> 3) & 7));
            out += char('0' + (c & 7));
        }
    }
    return out + "\"";
}

inline std::string cpp_string_view(std::string_view text)
{
    return "std::string_view(" + cpp_string_literal(text) + ", " + std::to_string(text.size()) + ")";
}

// "{ 1, 2, 3, ... }" with line breaks.
inline std::string cpp_byte_list(std::span<std::uint8_t const> bytes)
{
    std::string out = "{";
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        if (index % 24 == 0)
            out += "\n    ";
        out += std::to_string(bytes[index]);
        out += ',';
    }
    return out + "\n}";
}

} // namespace quill::tools

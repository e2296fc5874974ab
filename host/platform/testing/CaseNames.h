#pragma once

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace quill::testing_support {

// A parameterised case's name that CTest shows: its index, which keeps names unique, then its
// text with everything but letters and digits as "_" ("_empty" for none).
inline std::string case_name(std::size_t index, std::string_view text)
{
    std::string name = std::to_string(index);
    if (text.empty())
        return name + "_empty";
    for (unsigned char c : text)
        name += std::isalnum(c) ? char(c) : '_';
    return name;
}

} // namespace quill::testing_support

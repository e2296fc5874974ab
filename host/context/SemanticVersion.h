/*
 * Declares the parsed form of a version string, its parser and memberwise equality.
 */
#pragma once

#include "platform/Result.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quill::context {

// MAJOR.MINOR.PATCH[-PRE][+BUILD], numbers without leading zeros.
struct SemanticVersion {
    std::uint64_t major { 0 };
    std::uint64_t minor { 0 };
    std::uint64_t patch { 0 };
    // Empty when the text has no '-' part.
    std::string pre;
    std::string build;

    static Result<SemanticVersion> parse(std::string_view text);
    bool operator==(SemanticVersion const&) const = default;
};

} // namespace quill::context

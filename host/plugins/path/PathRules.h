#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// This system's path rules ("/" separates; no drive or verbatim prefixes). Pure functions.
namespace quill::plugins::path {

// The non-empty parts between separators, as views into path: "/a//b/" gives "a", "b".
std::vector<std::string_view> components(std::string_view path);

// "." dropped, ".." removes the last kept component, separators collapse, the root stays,
// an empty result is ".".
std::string normalize(std::string_view path);

// Concatenates the parts with "/" after each non-empty part not already ending in one, then
// normalises the whole.
std::string join(std::vector<std::string> const& parts);

bool is_absolute(std::string_view path);

// The last component ("" for the root or an empty path); a matching suffix is cut when given
// and shorter than the name.
std::string basename(std::string_view path, std::optional<std::string_view> suffix = std::nullopt);

// Everything before the last component: "/" for a root entry, "." for a bare name.
std::string dirname(std::string_view path);

// The extension of the last component without its dot; "" when it has none. A leading dot
// (".gitignore") does not start an extension.
std::string extname(std::string_view path);

// Applies the parts from the current folder, a later absolute part restarting, then normalises.
std::string resolve(std::string_view current_folder, std::vector<std::string> const& parts);

} // namespace quill::plugins::path

#pragma once

#include <filesystem>
#include <string>

namespace quill::tools {

// Resolves the capability files of `capabilities_dir` (every *.json but the permission catalogue
// permissions.json, in name order) against that catalogue and returns C++ source that defines
// quill::bridge::compiled_capability_set(). Throws std::runtime_error naming the file and the
// fault when a file is malformed or names an unknown permission.
std::string generate_capability_source(std::filesystem::path const& capabilities_dir);

} // namespace quill::tools

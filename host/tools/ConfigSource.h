#pragma once

#include "platform/Result.h"

#include <filesystem>
#include <string>

namespace quill::tools {

// C++ source of the application configuration (config/quillmere.json) and the window icon pixels.
Result<std::string> generate_config_source(std::filesystem::path const& config_dir);

} // namespace quill::tools

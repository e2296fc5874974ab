#pragma once

#include "platform/Result.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace quill::tools {

// The JSON a file holds, or a text naming the file and what is wrong with it.
inline Result<nlohmann::json> read_json(std::filesystem::path const& file)
{
    std::ifstream stream(file);
    if (!stream)
        return make_error(file.string() + ": cannot be read");
    try {
        return nlohmann::json::parse(stream);
    } catch (nlohmann::json::exception const& error) {
        return make_error(file.string() + ": is not valid JSON: " + error.what());
    }
}

} // namespace quill::tools

#pragma once

#include "ScriptHash.h"

#include "platform/Result.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quill::tools {

struct PageFile {
    std::string path; // "/" first, relative to the front-end folder
    std::vector<std::uint8_t> content;
};

// Every regular file below the folder, in ascending byte order of paths.
Result<std::vector<PageFile>> read_page_files(std::filesystem::path const& frontend_dir);

struct PerfectHashLayout {
    std::uint64_t key { 0 };
    std::vector<std::uint32_t> displacements; // (d1, d2) per bucket
    std::vector<std::size_t> order;          // order[slot] = index of the path stored in that slot
};

// A minimal perfect-hash layout of the paths (hash, displace and compress), reproducible build to build.
Result<PerfectHashLayout> layout_perfect_hash(std::vector<std::string> const& paths);

// C++ source of the embedded asset set: Brotli streams, the table, the script hashes.
Result<std::string> generate_asset_source(std::filesystem::path const& frontend_dir);

} // namespace quill::tools

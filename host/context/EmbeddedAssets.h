#pragma once

#include "PathHash.h"
#include "platform/AssetProvider.h"

namespace quill::context {

struct PageScriptHashes {
    std::string_view path;
    std::span<shell::ScriptHash const> hashes;
};

// The three parts of the embedded asset set, as the build lays them down.
struct EmbeddedAssets {
    PerfectHashTable<shell::AssetEntry> assets;
    std::span<shell::ScriptHash const> script_hashes;
    PerfectHashTable<PageScriptHashes> page_script_hashes;
};

} // namespace quill::context

#pragma once

#include "EmbeddedAssets.h"

namespace quill::context {

// The page's files as the program stores them. Keeps no state: every call reads constant data,
// so calls may overlap on any threads.
class AssetSet final : public shell::AssetProvider {
public:
    explicit AssetSet(EmbeddedAssets const& parts)
        : m_parts(parts)
    {
    }

    void setup_assets() const override { }
    std::optional<std::vector<std::uint8_t>> get_asset(std::string_view key) const override;
    std::span<shell::AssetEntry const> list_assets() const override { return m_parts.assets.entries; }
    shell::ScriptHashList page_script_hashes(std::string_view page_path) const override;

    // Decodes one whole Brotli stream; nothing unless it ends cleanly.
    static std::optional<std::vector<std::uint8_t>> decode(std::span<std::uint8_t const> stream);

private:
    EmbeddedAssets m_parts; // views of the stored tables, not copies of them
};

} // namespace quill::context

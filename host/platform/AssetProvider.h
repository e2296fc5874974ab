#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace quill::shell {

// One embedded file: its path ("/" first, "/" between segments) and its whole content as one
// Brotli stream. Both live where the program stores them.
struct AssetEntry {
    std::string_view path;
    std::span<std::uint8_t const> stored;
};

struct ScriptHash {
    enum class Kind { Script };
    Kind kind { Kind::Script };
    std::string_view text; // 'sha256-<base64>'
};

// The set's script hashes followed by one page's own, borrowed from the set.
class ScriptHashList {
public:
    ScriptHashList(std::span<ScriptHash const> shared, std::span<ScriptHash const> page)
        : m_shared(shared)
        , m_page(page)
    {
    }
    std::size_t size() const { return m_shared.size() + m_page.size(); }
    ScriptHash const& operator[](std::size_t index) const { return index < m_shared.size() ? m_shared[index] : m_page[index - m_shared.size()]; }

private:
    std::span<ScriptHash const> m_shared;
    std::span<ScriptHash const> m_page;
};

// What the shell serves the page from. All operations read constant data and may be called from
// any thread at once.
class AssetProvider {
public:
    virtual ~AssetProvider() = default;

    virtual void setup_assets() const = 0;
    // The decoded content, in a buffer the caller owns; nothing for a missing key or a stream that
    // does not decode cleanly.
    virtual std::optional<std::vector<std::uint8_t>> get_asset(std::string_view key) const = 0;
    // Every entry in stored order, still compressed.
    virtual std::span<AssetEntry const> list_assets() const = 0;
    virtual ScriptHashList page_script_hashes(std::string_view page_path) const = 0;
};

} // namespace quill::shell

#pragma once

#include <cstdint>
#include <glib.h>
#include <string>
#include <vector>

namespace quill::tools {

// "'sha256-<standard base64 of the digest>'": how the asset set names a script's content.
inline std::string script_hash_text(std::vector<std::uint8_t> const& content)
{
    GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(checksum, content.data(), gssize(content.size()));
    std::uint8_t digest[32];
    gsize length = sizeof digest;
    g_checksum_get_digest(checksum, digest, &length);
    g_checksum_free(checksum);
    gchar* base64 = g_base64_encode(digest, length);
    std::string text = "'sha256-" + std::string(base64) + "'";
    g_free(base64);
    return text;
}

} // namespace quill::tools

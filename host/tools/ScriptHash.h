#pragma once

#include "platform/GUniquePtr.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quill::tools {

// "'sha256-<standard base64 of the digest>'": how the asset set names a script's content.
inline std::string script_hash_text(std::vector<std::uint8_t> const& content)
{
    shell::GUniquePtr<GChecksum> checksum(g_checksum_new(G_CHECKSUM_SHA256));
    g_checksum_update(checksum.get(), content.data(), gssize(content.size()));
    std::uint8_t digest[32];
    gsize length = sizeof digest;
    g_checksum_get_digest(checksum.get(), digest, &length);
    shell::GUniquePtr<char> base64(g_base64_encode(digest, length));
    return "'sha256-" + std::string(base64.get()) + "'";
}

} // namespace quill::tools

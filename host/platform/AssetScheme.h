#pragma once

#include <string>
#include <string_view>
#include <vector>

typedef struct _WebKitWebContext WebKitWebContext;

namespace quill::shell {

class AssetProvider;

// Registers "quill" (secure, CORS-enabled) on the web context: it serves the asset set under the
// app's origin. Main thread.
void register_asset_scheme(WebKitWebContext*, AssetProvider const*);

// The asset keys a request path tries, in order: the key itself ("/" first, no trailing "/", the
// root asking for index.html), then + ".html", then + "/index.html", then "/index.html".
std::vector<std::string> asset_key_candidates(std::string_view request_path);
// The content type a file is served with, by the extension of its key.
std::string_view asset_content_type(std::string_view key);

} // namespace quill::shell

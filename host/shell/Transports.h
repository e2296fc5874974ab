#pragma once

#include <string>
#include <string_view>
#include <vector>

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace quill::shell {

class Application;

// The application's own origin and the IPC endpoint's scheme.
inline constexpr char const* app_scheme = "quill";
inline constexpr char const* ipc_scheme = "quill-ipc";
inline constexpr char const* app_origin = "quill://localhost";
inline constexpr char const* message_handler_name = "quillIpc";

// Registers both schemes (secure, CORS-enabled) on the web context: "quill" serves the asset set,
// "quill-ipc" takes calls. Main thread.
void register_schemes(WebKitWebContext*, Application&);

// Takes calls posted to window.webkit.messageHandlers.quillIpc from this web view. Main thread.
void attach_message_handler(WebKitUserContentManager*, WebKitWebView*, Application&);

// The asset keys a request path tries, in order: the key itself ("/" first, no trailing "/", the
// root asking for index.html), then + ".html", then + "/index.html", then "/index.html".
std::vector<std::string> asset_key_candidates(std::string_view request_path);
// The content type a file is served with, by the extension of its key.
std::string_view asset_content_type(std::string_view key);

} // namespace quill::shell

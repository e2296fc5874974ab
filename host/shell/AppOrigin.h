#pragma once

#include <string_view>

namespace quill::shell {

// The application's own origin, the IPC endpoint's scheme, and the script world of the bridge's
// transport (page scripts can't see into it).
inline constexpr char const* app_scheme = "quill";
inline constexpr char const* ipc_scheme = "quill-ipc";
inline constexpr char const* app_origin = "quill://localhost";
// What the web view's user-script allow-lists take: every page of the app's origin.
inline constexpr char const* app_origin_pattern = "quill://localhost/*";
inline constexpr char const* message_handler_name = "quillIpc";
inline constexpr char const* transport_world_name = "quill-bridge";

// Whether the address is of a page of the app's own origin.
inline bool is_app_origin_uri(char const* uri)
{
    if (!uri)
        return false;
    std::string_view text(uri);
    std::string_view origin(app_origin);
    return text.starts_with(origin) && (text.size() == origin.size() || text[origin.size()] == '/');
}

} // namespace quill::shell

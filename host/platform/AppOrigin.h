#pragma once

#include "platform/Result.h"

#include <glib.h>
#include <string>
#include <string_view>
#include <vector>

namespace quill::shell {

// The application's own origin, the IPC endpoint's scheme, and the script world of the bridge's
// transport (page scripts can't see into it).
inline constexpr char const* app_scheme = "quill";
inline constexpr char const* ipc_scheme = "quill-ipc";
inline constexpr char const* app_origin = "quill://localhost";
inline constexpr char const* message_handler_name = "quillIpc";
inline constexpr char const* transport_world_name = "quill-bridge";

// A shipped build serves the embedded page from the app's origin and takes no other origin for
// its own. A development build (the "dev" preset, QUILL_DEV_SERVER) loads the page from the dev
// server at the configuration's development URL and gives that origin what the app's origin gets.
// The kind is fixed when the program is compiled; nothing at run time widens a shipped build.
enum class BuildKind { Shipped, Development };
#ifdef QUILL_DEV_SERVER
inline constexpr BuildKind this_build_kind = BuildKind::Development;
#else
inline constexpr BuildKind this_build_kind = BuildKind::Shipped;
#endif

struct PageOrigins {
    std::string start;                // where the windows load their pages from
    std::vector<std::string> trusted; // the origins whose pages are the app's own, app_origin first
};

// The origins of a build of that kind. The development URL counts in a development build only,
// where it must be an http or https address; its origin is its scheme, host and port.
Result<PageOrigins> page_origins_for(BuildKind, GUri* dev_url);

// Sets this build's origins once at start, before any window is made; read on the main thread.
Result<void> use_page_origins(GUri* dev_url);
PageOrigins const& page_origins();

// What the web view's user-script allow-lists take for these origins: every page of each. The
// lists name no port, so a development origin's pattern covers its host's other ports too; the
// exact origin is checked again for every call (is_app_origin_uri), and the main window never
// leaves the trusted origins.
std::vector<std::string> user_script_patterns(PageOrigins const&);

// Whether the origin (as an Origin header gives it) or the address is of the app's own pages.
bool is_app_origin(std::string_view origin);
bool is_app_origin_uri(char const* uri);

} // namespace quill::shell

#pragma once

#include "bridge/GlobPattern.h"
#include "calls/Plugin.h"
#include "calls/Responder.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace quill::plugins {

// One entry of the opener's URL scope: {"url": pattern}, a glob with the rules of the capability
// set's patterns ("*" any run of characters, "?" one), compiled when the scope is converted.
struct OpenerUrlEntry {
    std::string pattern;
    bridge::GlobPattern glob;

    static Result<OpenerUrlEntry> from_scope_value(nlohmann::json const&);
};

// The "opener" plug-in: "reveal_item_in_dir" shows items in the desktop's file manager,
// "open_url" opens a URL within the opener's URL scope with the default handler. Both run off the
// event loop. Its initialisation script sends links opened with a modifier key (or into a new
// window) to "open_url".
Result<shell::Plugin> make_opener_plugin();

// The one way a command opens a link it has admitted: with the default handler, on the executor
// (the launch waits), answering null or the failure.
void open_link(std::string url, std::shared_ptr<shell::Responder> responder);

// The items to show, grouped by parent folder (first appearance order, paths kept in order), as
// file URIs; or "path doesn't exist" / "Path doesn't have a parent: " + path.
struct RevealGroup {
    std::string parent_uri;
    std::vector<std::string> item_uris;
};
Result<std::vector<RevealGroup>> group_for_reveal(std::vector<std::string> const& paths);

} // namespace quill::plugins

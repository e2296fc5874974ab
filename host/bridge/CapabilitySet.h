#pragma once

#include "GlobPattern.h"

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace quill::bridge {

// Where a call comes from: a page of the application's own origin, or any other page.
struct CallOrigin {
    enum class Kind { Local, Remote } kind { Kind::Local };
    std::string url; // Remote only: the calling page's address
};

// One entry of the allowed or denied commands.
struct Grant {
    std::optional<std::uint64_t> command_scope_id;
    std::vector<GlobPattern> window_labels;
    std::vector<GlobPattern> webview_labels;
    CallOrigin::Kind context { CallOrigin::Kind::Local };
    std::optional<GlobPattern> remote_url; // Remote grants only

    bool applies_to(std::string_view window_label, std::string_view webview_label, CallOrigin const&) const;
};

struct ScopeValues {
    std::vector<nlohmann::json> allow;
    std::vector<nlohmann::json> deny;
};

// What the page may ask of the host, fixed when the program is built.
struct CapabilitySet {
    std::map<std::string, std::vector<Grant>, std::less<>> allowed;
    std::map<std::string, std::vector<Grant>, std::less<>> denied;
    std::map<std::uint64_t, ScopeValues> command_scopes;
    std::map<std::string, ScopeValues, std::less<>> global_scopes;
    bool application_manifest { false };
};

} // namespace quill::bridge

#pragma once

#include "AssetSet.h"
#include "CompiledConfig.h"
#include "SemanticVersion.h"
#include "platform/GUniquePtr.h"
#include "platform/Result.h"
#include "platform/WindowConfig.h"

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace quill::bridge {
class Authority;
}

namespace quill::context {

struct BuildSettings {
    shell::GUniquePtr<GUri> dev_url; // parsed when the context is built
    std::string_view frontend_dist;
};

struct SecuritySettings {
    std::optional<std::string_view> csp; // none: the shell adds no policy
};

struct AppSettings {
    std::span<WindowSettings const> windows;
    SecuritySettings security;
};

struct BundleSettings {
    std::span<std::string_view const> icons;
    std::string_view webview_install_mode; // never a fixed runtime here
};

struct AppConfig {
    std::string_view product_name;
    std::string_view version;
    std::string_view identifier;
    AppSettings app;
    BuildSettings build;
    BundleSettings bundle;
    std::map<std::string, nlohmann::json> plugins; // no plug-in gets configuration values
};

struct PackageInfo {
    std::string_view name;
    SemanticVersion version; // a text that doesn't parse fails the build of the context; nothing reads the value
    std::string_view authors;
    std::string_view description;
    std::string_view package_name;
};

// The application context: built once on the context-creation thread, read-only afterwards.
struct Context {
    AppConfig config;
    PackageInfo package;
    std::optional<shell::IconView> app_icon; // absent, and read by nothing: the window icon is default_window_icon
    shell::IconView default_window_icon;     // a view of the stored pixels
    std::unique_ptr<AssetSet> assets;
    std::optional<std::string> global_scripts; // absent, and read by nothing: the bridge adds the page API
    std::shared_ptr<bridge::Authority> authority; // the compiled capability set, for admission
};

// Assembles the record from the build's constants, copying none of them. Fails when the version
// or the development URL doesn't parse.
Result<Context> build_context(CompiledConfig const&, EmbeddedAssets const&);

// The window settings as the shell takes them.
shell::WindowConfig to_window_config(WindowSettings const&);

} // namespace quill::context

/*
 * Turns the build's generated constants into the application context, and converts one window's
 * settings into the shell's owning form. build_context stores views instead of copying the data.
 * It parses only the development URL and the version, and fails if either does not parse.
 * to_window_config copies every text into a std::string, so its result does not depend on the
 * constants.
 */
#include "Context.h"

#include "bridge/Authority.h"
#include "bridge/CompiledCapabilities.h"

namespace quill::context {

namespace {

Result<shell::GUniquePtr<GUri>> parse_url(std::string_view text)
{
    shell::GUniqueOutPtr<GError> error;
    // g_uri_parse needs a NUL-terminated string, so the view is copied. The GError is filled only
    // on failure, which is why the message has a fallback.
    shell::GUniquePtr<GUri> uri(g_uri_parse(std::string(text).c_str(), G_URI_FLAGS_NONE, &error.out()));
    if (!uri)
        return make_error("invalid development URL \"" + std::string(text) + "\": " + (error ? error->message : "unknown error"));
    return uri;
}

} // namespace

Result<Context> build_context(CompiledConfig const& compiled, EmbeddedAssets const& assets)
{
    Context context;
    context.config.product_name = compiled.product_name;
    context.config.version = compiled.version;
    context.config.identifier = compiled.identifier;
    context.config.app.windows = compiled.windows;
    context.config.build.dev_url = QUILL_TRY(parse_url(compiled.dev_url));
    context.config.build.frontend_dist = compiled.frontend_dist;
    context.config.bundle.icons = compiled.bundle_icons;
    context.config.bundle.webview_install_mode = compiled.webview_install_mode;
    context.assets = std::make_unique<AssetSet>(assets);
    // The package name reuses the product name; package_name below carries the separate package
    // identifier.
    context.package.name = compiled.product_name;
    // The same version text is kept twice: as the raw view in config and in parsed form here.
    context.package.version = QUILL_TRY(SemanticVersion::parse(compiled.version));
    context.package.authors = compiled.authors;
    context.package.description = compiled.description;
    context.package.package_name = compiled.package_name;
    context.default_window_icon = { compiled.window_icon_rgba, compiled.window_icon_width, compiled.window_icon_height };
    // Each call to build_context builds a new Authority from the compiled capability set.
    context.authority = std::make_shared<bridge::Authority>(bridge::compiled_capability_set());
    return context;
}

shell::WindowConfig to_window_config(WindowSettings const& settings)
{
    shell::WindowConfig config;
    config.label = std::string(settings.label);
    config.create = settings.create;
    config.url = std::string(settings.url);
    config.title = std::string(settings.title);
    config.width = settings.width;
    config.height = settings.height;
    config.resizable = settings.resizable;
    config.maximizable = settings.maximizable;
    config.minimizable = settings.minimizable;
    config.closable = settings.closable;
    config.focus = settings.focus;
    config.visible = settings.visible;
    config.decorations = settings.decorations;
    config.shadow = settings.shadow;
    config.drag_drop_enabled = settings.drag_drop_enabled;
    config.center = settings.center;
    config.fullscreen = settings.fullscreen;
    config.maximized = settings.maximized;
    config.transparent = settings.transparent;
    config.always_on_top = settings.always_on_top;
    // An unset devtools value stays unset instead of taking a default.
    config.devtools = settings.devtools;
    return config;
}

} // namespace quill::context

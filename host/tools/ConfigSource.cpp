#include "ConfigSource.h"

#include "JsonFile.h"
#include "SourceWriter.h"
#include "platform/GRefPtr.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <nlohmann/json.hpp>
#include <vector>

namespace quill::tools {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

Result<json> read_json_object(fs::path const& file)
{
    auto value = QUILL_TRY(read_json(file));
    if (!value.is_object())
        return make_error(file.string() + " is not a JSON object");
    return value;
}

Result<std::string> text_of(json const& object, char const* name)
{
    if (!object.contains(name) || !object[name].is_string())
        return make_error(std::string("configuration: `") + name + "` must be a text");
    return object[name].get<std::string>();
}

// 16x16 pixels as RGBA rows from the top.
Result<std::vector<std::uint8_t>> icon_pixels(fs::path const& file, int& width, int& height)
{
    shell::GUniqueOutPtr<GError> error;
    auto loaded = shell::adopt_gref(gdk_pixbuf_new_from_file(file.c_str(), &error.out()));
    if (!loaded)
        return make_error("could not load the window icon " + file.string() + ": " + (error ? error->message : ""));
    auto with_alpha = gdk_pixbuf_get_has_alpha(loaded.get()) ? loaded : shell::adopt_gref(gdk_pixbuf_add_alpha(loaded.get(), FALSE, 0, 0, 0));
    GdkPixbuf* pixbuf = with_alpha.get();
    width = gdk_pixbuf_get_width(pixbuf);
    height = gdk_pixbuf_get_height(pixbuf);
    int stride = gdk_pixbuf_get_rowstride(pixbuf);
    guchar const* pixels = gdk_pixbuf_read_pixels(pixbuf);
    std::vector<std::uint8_t> rgba;
    for (int row = 0; row < height; ++row)
        rgba.insert(rgba.end(), pixels + row * stride, pixels + row * stride + width * 4);
    return rgba;
}

std::string flag(json const& window, char const* name, bool fallback)
{
    bool value = window.contains(name) && window[name].is_boolean() ? window[name].get<bool>() : fallback;
    return value ? "true" : "false";
}

} // namespace

Result<std::string> generate_config_source(fs::path const& config_dir)
{
    auto config = QUILL_TRY(read_json_object(config_dir / "quillmere.json"));
    auto const& build = config.value("build", json::object());
    auto const& app = config.value("app", json::object());
    auto const& bundle = config.value("bundle", json::object());

    std::string out;
    out += "// Generated from config/; do not edit.\n";
    out += "#include \"context/CompiledConfig.h\"\n\n";
    out += "namespace quill::context::generated {\n\nnamespace {\n\n";

    out += "constexpr std::string_view bundle_icons[] = {\n";
    for (auto const& icon : bundle.value("icon", json::array())) {
        if (!icon.is_string())
            return make_error("configuration: bundle icons must be texts");
        auto path = icon.get<std::string>();
        if (!fs::exists(config_dir / path))
            return make_error("configuration: bundle icon " + path + " is missing");
        out += "    " + cpp_string_view(path) + ",\n";
    }
    out += "};\n\n";

    out += "constexpr WindowSettings windows[] = {\n";
    for (auto const& window : app.value("windows", json::array())) {
        out += "    {\n";
        out += "        .label = " + cpp_string_view(QUILL_TRY(text_of(window, "label"))) + ",\n";
        out += "        .create = " + flag(window, "create", true) + ",\n";
        out += "        .url = " + cpp_string_view(window.value("url", "index.html")) + ",\n";
        out += "        .title = " + cpp_string_view(QUILL_TRY(text_of(window, "title"))) + ",\n";
        out += "        .width = " + std::to_string(window.value("width", 800)) + ",\n";
        out += "        .height = " + std::to_string(window.value("height", 600)) + ",\n";
        for (auto [field, key, fallback] : std::initializer_list<std::tuple<char const*, char const*, bool>> {
                 { "resizable", "resizable", true }, { "maximizable", "maximizable", true }, { "minimizable", "minimizable", true },
                 { "closable", "closable", true }, { "focus", "focus", true }, { "visible", "visible", true },
                 { "decorations", "decorations", true }, { "shadow", "shadow", true }, { "drag_drop_enabled", "dragDropEnabled", true },
                 { "center", "center", false }, { "fullscreen", "fullscreen", false }, { "maximized", "maximized", false },
                 { "transparent", "transparent", false }, { "always_on_top", "alwaysOnTop", false } })
            out += std::string("        .") + field + " = " + flag(window, key, fallback) + ",\n";
        out += "        .devtools = ";
        out += window.contains("devtools") && window["devtools"].is_boolean() ? (window["devtools"].get<bool>() ? "true" : "false") : "std::nullopt";
        out += ",\n    },\n";
    }
    out += "};\n\n";

    int width = 0;
    int height = 0;
    auto pixels = QUILL_TRY(icon_pixels(config_dir / QUILL_TRY(text_of(config, "windowIcon")), width, height));
    if (width != 16 || height != 16)
        return make_error("the window icon must be 16 by 16 pixels");
    out += "constexpr std::uint8_t window_icon[] = " + cpp_byte_list(pixels) + ";\n\n";
    out += "} // namespace\n\n";

    auto windows_section = bundle.value("windows", json::object());
    out += "extern CompiledConfig const compiled_config;\n";
    out += "CompiledConfig const compiled_config = {\n";
    out += "    .product_name = " + cpp_string_view(QUILL_TRY(text_of(config, "productName"))) + ",\n";
    out += "    .version = " + cpp_string_view(QUILL_TRY(text_of(config, "version"))) + ",\n";
    out += "    .identifier = " + cpp_string_view(QUILL_TRY(text_of(config, "identifier"))) + ",\n";
    out += "    .package_name = " + cpp_string_view(QUILL_TRY(text_of(config, "packageName"))) + ",\n";
    out += "    .authors = " + cpp_string_view(QUILL_TRY(text_of(config, "authors"))) + ",\n";
    out += "    .description = " + cpp_string_view(QUILL_TRY(text_of(config, "description"))) + ",\n";
    out += "    .dev_url = " + cpp_string_view(QUILL_TRY(text_of(build, "devUrl"))) + ",\n";
    out += "    .frontend_dist = " + cpp_string_view(QUILL_TRY(text_of(build, "frontendDist"))) + ",\n";
    out += "    .bundle_icons = bundle_icons,\n";
    out += "    .webview_install_mode = " + cpp_string_view(windows_section.value("webviewInstallMode", "downloadBootstrapper")) + ",\n";
    out += "    .windows = windows,\n";
    out += "    .window_icon_rgba = window_icon,\n";
    out += "    .window_icon_width = " + std::to_string(width) + ",\n";
    out += "    .window_icon_height = " + std::to_string(height) + ",\n";
    out += "};\n\n} // namespace quill::context::generated\n";
    return out;
}

} // namespace quill::tools

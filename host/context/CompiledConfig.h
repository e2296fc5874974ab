/*
 * Declares the constant records the build generates: product and package texts, bundle icons,
 * per-window settings and the default window icon's pixels. Also declares the two generated
 * objects that a context is built from. Texts and lists are views into generated data, so these
 * records own nothing.
 */
#pragma once

#include "EmbeddedAssets.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quill::context {

// One configured window as the build wrote it down.
struct WindowSettings {
    std::string_view label;
    bool create;
    std::string_view url;
    std::string_view title;
    int width;
    int height;
    bool resizable;
    bool maximizable;
    bool minimizable;
    bool closable;
    bool focus;
    bool visible;
    bool decorations;
    bool shadow;
    bool drag_drop_enabled;
    bool center;
    bool fullscreen;
    bool maximized;
    bool transparent;
    bool always_on_top;
    // When this is unset, the configuration gave no devtools value.
    std::optional<bool> devtools;
};

// The constants the build generates from config/; the context builder assembles them.
struct CompiledConfig {
    std::string_view product_name;
    std::string_view version;
    std::string_view identifier;
    std::string_view package_name;
    std::string_view authors;
    std::string_view description;
    std::string_view dev_url;
    std::string_view frontend_dist;
    std::span<std::string_view const> bundle_icons;
    std::string_view webview_install_mode;
    std::span<WindowSettings const> windows;
    // Raw RGBA pixels at four bytes each; the width and height below give their shape.
    std::span<std::uint8_t const> window_icon_rgba;
    std::uint32_t window_icon_width;
    std::uint32_t window_icon_height;
};

namespace generated {
extern CompiledConfig const compiled_config;
extern EmbeddedAssets const embedded_assets;
}

} // namespace quill::context

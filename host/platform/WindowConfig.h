#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace quill::shell {

// One configured window, in logical pixels.
struct WindowConfig {
    std::string label;
    bool create { true };
    std::string url { "index.html" }; // an application page, relative to the app origin
    std::string title { "Quill app" };
    int width { 800 };
    int height { 600 };
    bool resizable { true };
    // Carried from the configuration but not applied on Linux, where the window manager decides:
    // maximizable, minimizable, shadow and transparent.
    bool maximizable { true };
    bool minimizable { true };
    bool closable { true };
    bool focus { true };
    bool visible { true };
    bool decorations { true };
    bool shadow { true };
    bool drag_drop_enabled { true };
    bool center { false };
    bool fullscreen { false };
    bool maximized { false };
    bool transparent { false };
    bool always_on_top { false };
    std::optional<bool> devtools;
};

// Pixels stored in the program: RGBA, rows from the top.
struct IconView {
    std::span<std::uint8_t const> rgba;
    std::uint32_t width { 0 };
    std::uint32_t height { 0 };
};

} // namespace quill::shell

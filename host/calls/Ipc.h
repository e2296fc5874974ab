#pragma once

#include "Responder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace quill::shell {

// One call as the transport received it. The shell fills the caller's identity from the web view
// that really sent the request (never from a header): its window and web-view labels, and
// whether its current page is of the application's own origin.
struct InvokeRequest {
    std::string command;    // the command key, e.g. "plugin:fs|exists"
    std::string invoke_key; // as the page sent it
    std::uint32_t callback { 0 };
    std::uint32_t error { 0 };
    std::string body;       // JSON text of the arguments; empty means {}
    std::string window_label;
    std::string webview_label;
    std::optional<std::string> remote_url; // set when the calling page is not of the app's origin
    WebKitWebView* webview { nullptr };
    char const* transport { "" }; // which transport carried it: "pipe", "message" or "post"
};

// Called on the event-loop thread for every call that reaches the host; answers through the responder.
using InvokeHandler = std::function<void(InvokeRequest, std::shared_ptr<Responder>)>;

} // namespace quill::shell

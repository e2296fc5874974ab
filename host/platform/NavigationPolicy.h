#pragma once

#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace quill::shell {

// Keeps the web view's top frame on the app's own origin: no page of any other origin loads there
// (an http or https address goes to the user's browser instead, and its server gets no request), no
// new window is ever made (http and https go to the browser), and no frame loads a file: address
// or a web page of another origin. Frames of other schemes (data:, about:) get neither the
// transport nor the invoke key. Should another origin's document still be shown (about:blank), the
// window goes back to the app's page, or loads app_page again when there is none to go back to.
// Main thread.
void keep_on_app_origin(WebKitWebView*, std::string app_page);

// Replaces the page of a view that keep_on_app_origin keeps with a plain page that shows title and
// reason, off the app's origin (no bridge); it stays until the window closes. Main thread.
void show_error_page(WebKitWebView*, std::string const& title, std::string const& reason);

} // namespace quill::shell

#pragma once

#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace quill::shell {

// Keeps the web view's top frame on the app's own origin: a document of any other origin is never
// shown there (an http or https address goes to the user's browser instead), no new window is ever
// made (http and https go to the browser), and no frame loads a file: address. Frames inside the
// page may show other origins: they get neither the transport nor the invoke key. Should another
// origin's document still commit, app_page is loaded again. Main thread.
void keep_on_app_origin(WebKitWebView*, std::string app_page);

} // namespace quill::shell

#pragma once

#include "Application.h"

#include "platform/DropTracker.h"

#include <glib.h>
#include <string>
#include <vector>

typedef struct _GtkWidget GtkWidget;

namespace quill::shell {

// One window of the application and its web view; the application owns them all.
struct AppWindow {
    Application* app { nullptr };
    GtkWidget* window { nullptr };   // owned by GTK until destroyed
    WebKitWebView* webview { nullptr }; // a child of the window
    Application::ViewLabels labels;
    DropTracker drops;
    std::string start_uri; // the page the window opens with
    bool has_page { false }; // an app page of this window has committed and not ended since
    std::vector<gint64> recent_crashes; // monotonic times, at most crash_limit of them
    bool given_up { false }; // the error page is shown; the app page is not loaded again
};

} // namespace quill::shell

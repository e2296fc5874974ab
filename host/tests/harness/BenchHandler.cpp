// --bench-handler: the main window's page world also gets the "bench" script message handler with
// reply, which answers every message at once with the text "null", as the bare window's does: a
// bench can then time the web view's own round trip inside the app's window, beside the bridge's.
#include "HarnessOptions.h"

#include "platform/GRefPtr.h"

#include <webkit2/webkit2.h>

namespace quill::harness {

namespace {

bool wanted = false;

gboolean reply(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer)
{
    auto answer = shell::adopt_gref(jsc_value_new_string(jsc_value_get_context(value), "null"));
    webkit_script_message_reply_return_value(reply, answer.get());
    return TRUE;
}

bool const registered = (add_option({ "--bench-handler", false, [](std::string const&) -> Result<void> {
                             wanted = true;
                             return {};
                         } }),
    add_startup_hook([](startup::Options& options) {
        if (!wanted)
            return;
        options.window_created.push_back([](shell::Application&, GtkWindow*, WebKitWebView* webview) {
            auto* content = webkit_web_view_get_user_content_manager(webview);
            g_signal_connect(content, "script-message-with-reply-received::bench", G_CALLBACK(reply), nullptr);
            webkit_user_content_manager_register_script_message_handler_with_reply(content, "bench", nullptr);
        });
    }),
    true);

} // namespace

} // namespace quill::harness

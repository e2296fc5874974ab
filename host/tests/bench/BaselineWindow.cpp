// quill-bench-baseline SCRIPT.js [HOST_API.js TRANSPORT.js]: the bare GTK/WebKitGTK baseline of
// scripts/bench. One 800x600
// window whose web view loads an empty page from a custom scheme; after the load it runs SCRIPT.js
// in the page as the body of an async function, prints the JSON of the result and exits. For the
// bridge's figures the page can make the two bare round trips a web view offers, each answered at
// once with no work: a POST to the "bench-ipc" scheme, and a message to the "bench" script
// message handler, whose reply is the answer. Given the bridge's two page scripts, the page also
// gets them, in their worlds, over a handler that answers every call at once with null: the
// bridge's page side with no host work.
#include "platform/GRefPtr.h"
#include "platform/GUniquePtr.h"

#include <cstdio>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

namespace {

using quill::shell::adopt_gref;
using quill::shell::GUniqueOutPtr;
using quill::shell::GUniquePtr;

std::string script;
GUniquePtr<GMainLoop> loop;
int exit_code = 1;

void serve(WebKitURISchemeRequest* request, gpointer)
{
    static char const page[] = "<!doctype html><html><head><meta charset=\"utf-8\"><title>baseline</title></head><body></body></html>";
    auto stream = adopt_gref(g_memory_input_stream_new_from_data(page, sizeof page - 1, nullptr));
    webkit_uri_scheme_request_finish(request, stream.get(), sizeof page - 1, "text/html");
}

void serve_post(WebKitURISchemeRequest* request, gpointer)
{
    static char const answer[] = "null";
    GInputStream* stream = g_memory_input_stream_new_from_data(answer, sizeof answer - 1, nullptr);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, sizeof answer - 1);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", "bench://localhost");
    soup_message_headers_append(headers, "Content-Type", "application/json");
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_response_set_content_type(response, "application/json");
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

// The bridge's shape without its work: a script world of its own holds the handler, and the page
// reaches it through one synchronous document event per call and one per answer.
char const relay_world[] = "bench-world";
char const relay_script[] = R"js((function () {
	const handler = window.webkit.messageHandlers.benchWorld;
	const answer = (text) => document.dispatchEvent(new CustomEvent('bench-answer', { detail: text }));
	document.addEventListener('bench-call', (event) => {
		event.preventDefault();
		handler.postMessage(event.detail).then(answer);
	});
	document.addEventListener('bench-echo', (event) => {
		event.preventDefault();
		answer('null');
	});
})();)js";

gboolean reply(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer)
{
    JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), "null");
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    return TRUE;
}

// The bridge's call text is the key, then "<callback> <error> ...": the answer goes to the callback.
char const bridge_key[] = "bench-key-0123456789";
char const bridge_world[] = "quill-bridge";

gboolean reply_bridge(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer)
{
    GUniquePtr<char> text(jsc_value_to_string(value));
    std::string_view call = text ? text.get() : "";
    call.remove_prefix(std::min(call.size(), sizeof bridge_key - 1));
    std::string answer = "[" + std::string(call.substr(0, call.find(' '))) + ",null]";
    auto result = adopt_gref(jsc_value_new_string(jsc_value_get_context(value), answer.c_str()));
    webkit_script_message_reply_return_value(reply, result.get());
    return TRUE;
}

std::string read_text(char const* path)
{
    std::ifstream file(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
}

void done(GObject* source, GAsyncResult* result, gpointer)
{
    GUniqueOutPtr<GError> error;
    auto value = adopt_gref(webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error.out()));
    if (value) {
        GUniquePtr<char> json(jsc_value_to_json(value.get(), 0));
        std::printf("%s\n", json ? json.get() : "null");
        std::fflush(stdout);
        exit_code = 0;
    } else {
        std::fprintf(stderr, "%s\n", error ? error->message : "script failed");
    }
    g_main_loop_quit(loop.get());
}

} // namespace

int main(int argc, char** argv)
{
    if ((argc != 2 && argc != 4) || !gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "usage: quill-bench-baseline SCRIPT.js [HOST_API.js TRANSPORT.js] (with a display)\n");
        return 2;
    }
    script = read_text(argv[1]);
    loop.reset(g_main_loop_new(nullptr, FALSE));

    GUniquePtr<char> data_dir(g_dir_make_tmp("quill-baseline-XXXXXX", nullptr));
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new("base-data-directory", data_dir.get(), "base-cache-directory", data_dir.get(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    for (char const* scheme : { "bench", "bench-ipc" }) {
        webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), scheme);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(webkit_web_context_get_security_manager(context), scheme);
    }
    webkit_web_context_register_uri_scheme(context, "bench", serve, nullptr, nullptr);
    webkit_web_context_register_uri_scheme(context, "bench-ipc", serve_post, nullptr, nullptr);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    g_signal_connect(content, "script-message-with-reply-received::bench", G_CALLBACK(reply), nullptr);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "bench", nullptr);
    g_signal_connect(content, "script-message-with-reply-received::benchWorld", G_CALLBACK(reply), nullptr);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "benchWorld", relay_world);
    WebKitUserScript* relay = webkit_user_script_new_for_world(relay_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, relay_world, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, relay);
    webkit_user_script_unref(relay);

    if (argc == 4) {
        std::string transport = read_text(argv[3]);
        static constexpr std::string_view placeholder = "__QUILL_INVOKE_KEY__";
        if (auto at = transport.find(placeholder); at != std::string::npos)
            transport.replace(at, placeholder.size(), std::string("\"") + bridge_key + "\"");
        g_signal_connect(content, "script-message-with-reply-received::quillIpc", G_CALLBACK(reply_bridge), nullptr);
        webkit_user_content_manager_register_script_message_handler_with_reply(content, "quillIpc", bridge_world);
        WebKitUserScript* scripts[] = {
            webkit_user_script_new(read_text(argv[2]).c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr),
            webkit_user_script_new_for_world(transport.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, bridge_world, nullptr, nullptr),
        };
        for (auto* added : scripts) {
            webkit_user_content_manager_add_script(content, added);
            webkit_user_script_unref(added);
        }
    }

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer) {
        if (event == WEBKIT_LOAD_FINISHED)
            webkit_web_view_call_async_javascript_function(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, done, nullptr); }), nullptr);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bench://localhost/");
    gtk_widget_show_all(window);
    g_main_loop_run(loop.get());

    gchar* command[] = { const_cast<gchar*>("rm"), const_cast<gchar*>("-rf"), data_dir.get(), nullptr };
    g_spawn_sync(nullptr, command, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    return exit_code;
}

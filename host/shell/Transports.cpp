/*
 * Serves the application's pages and takes its calls over two transports. One URI scheme answers
 * asset requests from the context's asset set and tries several keys for each path. A second
 * scheme takes POSTed calls, reads any body asynchronously, and hands an InvokeRequest with a
 * responder to Application::dispatch. A script message handler is the fall-back: it takes JSON
 * messages and answers by running a callback script in the page. Both responders answer at most
 * once, and they move the finishing work to the main thread when they are answered elsewhere.
 */
#include "Transports.h"

#include "Application.h"
#include "GRefPtr.h"
#include "MainThread.h"

#include <atomic>
#include <charconv>
#include <cstdio>
#include <libsoup/soup.h>
#include <nlohmann/json.hpp>
#include <webkit2/webkit2.h>

namespace quill::shell {

namespace {

using nlohmann::json;

std::string dump_json(json const& value)
{
    // Texts from files or children may hold invalid UTF-8; the page gets U+FFFD instead of a failure.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

bool is_app_origin_uri(char const* uri)
{
    if (!uri)
        return false;
    std::string_view text(uri);
    std::string_view origin(app_origin);
    return text.starts_with(origin) && (text.size() == origin.size() || text[origin.size()] == '/');
}

// Moves the vector to the heap so the GBytes points at its data without copying; the free function
// deletes the vector when the last GBytes reference drops.
GBytes* bytes_from(std::vector<std::uint8_t> content)
{
    auto* owned = new std::vector<std::uint8_t>(std::move(content));
    return g_bytes_new_with_free_func(owned->data(), owned->size(), [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }, owned);
}

// Finishes the request once with a GIO-domain error; callers return right after, since a request
// is finished only once.
void finish_with_error(WebKitURISchemeRequest* request, int code, std::string const& message)
{
    GError* error = g_error_new_literal(G_IO_ERROR, code, message.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

// Drops the last reference of a WebKit object on the main thread, wherever the owner dies.
template<typename T>
void release_on_main(GRefPtr<T> object)
{
    if (!object)
        return;
    // On the main thread, returning lets the parameter's destructor drop the reference here.
    if (is_main_thread())
        return;
    // Elsewhere the reference moves into a task posted to the main thread, so it drops there
    // together with the task.
    post_to_main([held = std::move(object)] { });
}

// ---- The application's origin: the asset set. ----

void serve_asset(WebKitURISchemeRequest* request, gpointer data)
{
    // data is the Application passed in register_schemes.
    auto& app = *static_cast<Application*>(data);
    if (!is_app_origin_uri(webkit_uri_scheme_request_get_uri(request))) {
        finish_with_error(request, G_IO_ERROR_NOT_FOUND, "unknown host");
        return;
    }
    auto const* assets = app.context().assets;
    char const* raw_path = webkit_uri_scheme_request_get_path(request);
    // Percent escapes are decoded before key lookup; a null result from the unescape is treated as
    // not found.
    GCharPtr path(g_uri_unescape_string(raw_path ? raw_path : "", nullptr));
    if (!assets || !path) {
        finish_with_error(request, G_IO_ERROR_NOT_FOUND, "asset not found");
        return;
    }
    // The first candidate the asset set holds is served. For example, "/docs" tries "/docs",
    // "/docs.html", "/docs/index.html", then "/index.html", so unknown paths fall back to the
    // index page.
    for (auto const& key : asset_key_candidates(path.get())) {
        auto content = assets->get_asset(key);
        if (!content)
            continue;
        auto size = content->size();
        GBytes* bytes = bytes_from(std::move(*content));
        auto stream = adopt_gref(g_memory_input_stream_new_from_bytes(bytes));
        // The stream holds its own reference to the bytes, so the local one is dropped at once.
        g_bytes_unref(bytes);
        auto response = adopt_gref(webkit_uri_scheme_response_new(stream.get(), gint64(size)));
        webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
        // The type comes from the key that matched, not from the request path: "/docs" served as
        // "/docs.html" gets text/html.
        std::string type(asset_content_type(key));
        webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
        // The page's own fetches see the type too, as a header.
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        soup_message_headers_append(headers, "Content-Type", type.c_str());
        soup_message_headers_append(headers, "Content-Length", std::to_string(size).c_str());
        webkit_uri_scheme_response_set_http_headers(response.get(), headers);
        webkit_uri_scheme_request_finish_with_response(request, response.get());
        return;
    }
    // Reached only when even "/index.html" is missing.
    finish_with_error(request, G_IO_ERROR_NOT_FOUND, std::string("asset not found: ") + path.get());
}

// ---- The IPC endpoint: POST quill-ipc://localhost/<command key>. ----

void add_cors_headers(SoupMessageHeaders* headers)
{
    // Only the app origin may read IPC answers, and Quill-Response is exposed so page script can
    // read the outcome marker.
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", app_origin);
    soup_message_headers_append(headers, "Access-Control-Expose-Headers", "Quill-Response");
}

// Always answers with status 200; success or failure travels in the Quill-Response marker ("ok" or
// "error"). body stays owned by the caller.
void finish_ipc(WebKitURISchemeRequest* request, char const* marker, char const* content_type, GBytes* body)
{
    auto stream = adopt_gref(g_memory_input_stream_new_from_bytes(body));
    auto response = adopt_gref(webkit_uri_scheme_response_new(stream.get(), gint64(g_bytes_get_size(body))));
    webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), content_type);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    add_cors_headers(headers);
    if (marker)
        soup_message_headers_append(headers, "Quill-Response", marker);
    soup_message_headers_append(headers, "Content-Type", content_type);
    webkit_uri_scheme_response_set_http_headers(response.get(), headers); // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Answers one IPC scheme request. It keeps the request referenced until it is destroyed, and the
// destructor may run on whichever thread drops the last shared reference.
class SchemeResponder final : public Responder {
public:
    explicit SchemeResponder(GRefPtr<WebKitURISchemeRequest> request)
        : m_request(std::move(request))
    {
    }
    ~SchemeResponder() override { release_on_main(std::move(m_request)); }

    // Results go out as JSON, raw results as octet-stream, and rejections as text/plain, each with
    // its marker.
    void resolve(json value) override { answer("ok", "application/json", bytes_of(dump_json(value))); }
    void resolve_raw(std::vector<std::uint8_t> bytes) override { answer("ok", "application/octet-stream", std::move(bytes)); }
    void reject(std::string message) override { answer("error", "text/plain", bytes_of(message)); }

private:
    static std::vector<std::uint8_t> bytes_of(std::string const& text) { return { text.begin(), text.end() }; }

    void answer(char const* marker, char const* content_type, std::vector<std::uint8_t> body)
    {
        // exchange lets only the first answer count, even when answers race across threads; later
        // calls do nothing.
        if (m_answered.exchange(true))
            return;
        // The lambda takes its own copy of the request reference, so the request outlives a
        // responder that dies before the main thread runs it. marker and content_type are string
        // literals from resolve/reject, so the raw pointers stay valid.
        auto finish = [request = m_request, marker, content_type, body = std::move(body)]() mutable {
            GBytes* bytes = bytes_from(std::move(body));
            finish_ipc(request.get(), marker, content_type, bytes);
            g_bytes_unref(bytes);
        };
        if (is_main_thread())
            finish();
        else
            post_to_main(std::move(finish));
    }

    GRefPtr<WebKitURISchemeRequest> m_request;
    std::atomic<bool> m_answered { false };
};

// Accepts only a whole string of decimal digits that fits 32 bits: "12" gives 12, while "", "12a",
// "-1", "+1" and "4294967296" give nullopt.
std::optional<std::uint32_t> parse_u32(char const* text)
{
    if (!text)
        return std::nullopt;
    std::string_view view(text);
    std::uint32_t value = 0;
    auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    if (error != std::errc {} || end != view.data() + view.size() || view.empty())
        return std::nullopt;
    return value;
}

// Fills in the caller part of a call from the labels the application keeps for the view; a null or
// unlabelled view fails. remote_url is set only when the page is off the app origin, and a view
// with no URI gets "".
Result<InvokeRequest> request_identity(Application& app, WebKitWebView* webview)
{
    auto const* labels = webview ? app.labels_of(webview) : nullptr;
    if (!labels)
        return make_error("the call came from an unknown web view");
    InvokeRequest request;
    request.window_label = labels->window;
    request.webview_label = labels->webview;
    request.webview = webview;
    char const* uri = webkit_web_view_get_uri(webview);
    if (!is_app_origin_uri(uri))
        request.remote_url = uri ? uri : "";
    return request;
}

// Carries a call across the asynchronous body read; it is heap-allocated in serve_ipc and owned
// and freed by body_read.
struct PendingCall {
    Application* app;
    GRefPtr<WebKitURISchemeRequest> request;
    InvokeRequest call;
    GRefPtr<GOutputStream> body;
};

void body_read(GObject* source, GAsyncResult* result, gpointer data)
{
    // The unique_ptr frees the pending call on every return path.
    std::unique_ptr<PendingCall> pending(static_cast<PendingCall*>(data));
    GErrorSlot error;
    g_output_stream_splice_finish(G_OUTPUT_STREAM(source), result, error.out());
    if (error) {
        // A read failure finishes the request as a load error, with no responder, marker or CORS
        // headers.
        finish_with_error(pending->request.get(), G_IO_ERROR_FAILED, std::string("could not read the call's body: ") + error.message());
        return;
    }
    auto* memory = G_MEMORY_OUTPUT_STREAM(pending->body.get());
    // The target stream is closed by the splice, but a memory output stream's data stays readable.
    pending->call.body.assign(static_cast<char const*>(g_memory_output_stream_get_data(memory)), g_memory_output_stream_get_data_size(memory));
    auto responder = std::make_shared<SchemeResponder>(pending->request);
    pending->app->dispatch(std::move(pending->call), std::move(responder));
}

void serve_ipc(WebKitURISchemeRequest* request, gpointer data)
{
    auto& app = *static_cast<Application*>(data);
    char const* method = webkit_uri_scheme_request_get_http_method(request);
    // A missing method counts as GET, which is refused below.
    std::string_view verb = method ? method : "GET";
    if (verb == "OPTIONS") {
        // The CORS preflight of a call: the app origin may post with our headers.
        auto empty = adopt_gref(g_memory_input_stream_new());
        auto response = adopt_gref(webkit_uri_scheme_response_new(empty.get(), 0));
        webkit_uri_scheme_response_set_status(response.get(), 204, nullptr);
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        add_cors_headers(headers);
        soup_message_headers_append(headers, "Access-Control-Allow-Methods", "POST, OPTIONS");
        soup_message_headers_append(headers, "Access-Control-Allow-Headers", "Content-Type, Quill-Invoke-Key, Quill-Callback, Quill-Error");
        // Lets the preflight result be cached for 86400 seconds, one day.
        soup_message_headers_append(headers, "Access-Control-Max-Age", "86400");
        webkit_uri_scheme_response_set_http_headers(response.get(), headers);
        webkit_uri_scheme_request_finish_with_response(request, response.get());
        return;
    }
    if (verb != "POST") {
        finish_with_error(request, G_IO_ERROR_NOT_SUPPORTED, "calls are POST requests");
        return;
    }

    // The identity is checked first, so calls from unknown views fail as a plain load error
    // without a marker.
    auto identity = request_identity(app, webkit_uri_scheme_request_get_web_view(request));
    if (identity.is_error()) {
        finish_with_error(request, G_IO_ERROR_PERMISSION_DENIED, identity.error().message);
        return;
    }
    auto call = identity.release_value();

    char const* raw_path = webkit_uri_scheme_request_get_path(request);
    std::string_view path = raw_path ? raw_path : "";
    // Strips one leading slash and then decodes: "/a%20b" becomes the command "a b".
    if (path.starts_with('/'))
        path.remove_prefix(1);
    GCharPtr command(g_uri_unescape_string(std::string(path).c_str(), nullptr));
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    auto header = [&](char const* name) -> char const* { return headers ? soup_message_headers_get_one(headers, name) : nullptr; };
    auto callback = parse_u32(header("Quill-Callback"));
    auto error = parse_u32(header("Quill-Error"));
    char const* invoke_key = header("Quill-Invoke-Key");
    auto responder_request = GRefPtr<WebKitURISchemeRequest>(request);
    // Each of the command and the three headers must be present, and both ids must parse as u32.
    if (!command || !callback || !error || !invoke_key) {
        // A malformed call is rejected through a temporary responder, so the page still gets an
        // "error" marker with CORS headers; the responder finishes at once on this main-thread
        // call.
        SchemeResponder(responder_request).reject("malformed call: the command key and the Quill-Callback, Quill-Error and Quill-Invoke-Key headers are required");
        return;
    }
    call.command = command.get();
    call.callback = *callback;
    call.error = *error;
    call.invoke_key = invoke_key;

    // Without a body the call is dispatched at once, with body left at its default.
    auto body = adopt_gref(webkit_uri_scheme_request_get_http_body(request));
    if (!body) {
        app.dispatch(std::move(call), std::make_shared<SchemeResponder>(responder_request));
        return;
    }
    auto* pending = new PendingCall { &app, responder_request, std::move(call), adopt_gref(g_memory_output_stream_new_resizable()) };
    // Splices the whole body into a resizable memory stream and closes both streams when done;
    // body_read takes over pending.
    g_output_stream_splice_async(pending->body.get(), body.get(),
        GOutputStreamSpliceFlags(G_OUTPUT_STREAM_SPLICE_CLOSE_SOURCE | G_OUTPUT_STREAM_SPLICE_CLOSE_TARGET),
        G_PRIORITY_DEFAULT, nullptr, body_read, pending);
}

// ---- The fall-back transport: the quillIpc script message handler. ----

// A web view that may be gone by the time an answer is ready.
struct WeakView {
    // A weak reference, so a pending answer does not keep the view alive; get returns a strong
    // reference, or null once the view is gone.
    explicit WeakView(WebKitWebView* view) { g_weak_ref_init(&ref, view); }
    ~WeakView() { g_weak_ref_clear(&ref); }
    GRefPtr<WebKitWebView> get() { return adopt_gref(static_cast<WebKitWebView*>(g_weak_ref_get(&ref))); }
    GWeakRef ref;
};

// Answers a script message by calling runCallback in the page, with the callback id for results
// and the error id for rejections.
class MessageResponder final : public Responder {
public:
    MessageResponder(std::shared_ptr<WeakView> view, std::uint32_t callback, std::uint32_t error)
        : m_view(std::move(view))
        , m_callback(callback)
        , m_error(error)
    {
    }

    void resolve(json value) override { answer(m_callback, dump_json(value)); }
    // Raw bytes go as a JSON array of numbers: {1, 2} becomes "[1,2]".
    void resolve_raw(std::vector<std::uint8_t> bytes) override { answer(m_callback, json(bytes).dump()); }
    // The message goes as a JSON string literal, so quotes are escaped and invalid UTF-8 is
    // replaced.
    void reject(std::string message) override { answer(m_error, dump_json(json(message))); }

private:
    void answer(std::uint32_t id, std::string value)
    {
        if (m_answered.exchange(true))
            return;
        // The script is built now. For example, id 7 with value "[1,2]" gives
        // "window.__QUILL_HOST__.runCallback(7, [1,2])". If the view is gone when it runs, the
        // answer is dropped and the script's result is not awaited.
        auto run = [view = m_view, script = "window.__QUILL_HOST__.runCallback(" + std::to_string(id) + ", " + value + ")"] {
            auto webview = view->get();
            if (webview)
                webkit_web_view_evaluate_javascript(webview.get(), script.c_str(), gssize(script.size()), nullptr, nullptr, nullptr, nullptr, nullptr);
        };
        if (is_main_thread())
            run();
        else
            post_to_main(std::move(run));
    }

    std::shared_ptr<WeakView> m_view; // released on any thread: GWeakRef is thread-safe
    std::uint32_t m_callback;
    std::uint32_t m_error;
    std::atomic<bool> m_answered { false };
};

// Owned by the signal connection and deleted by its destroy notify when the handler is
// disconnected.
struct MessageBinding {
    Application* app;
    std::shared_ptr<WeakView> view;
};

void message_received(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data)
{
    auto& binding = *static_cast<MessageBinding*>(data);
    auto webview = binding.view->get();
    // Messages from a view that is already gone are ignored.
    if (!webview)
        return;
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    // A string message is taken as JSON text; any other value is first serialized to JSON by JSC.
    GCharPtr text(jsc_value_is_string(value) ? jsc_value_to_string(value) : jsc_value_to_json(value, 0));
    // Parsing without exceptions yields a discarded value on bad text, which fails the is_object
    // check below.
    auto message = json::parse(text ? text.get() : "", nullptr, false);
    // Ids must be unsigned JSON integers within 32 bits: -1, 1.5 and 4294967296 are all rejected.
    auto number = [&](char const* name) -> std::optional<std::uint32_t> {
        if (!message.is_object() || !message.contains(name) || !message[name].is_number_unsigned())
            return std::nullopt;
        auto id = message[name].get<std::uint64_t>();
        return id <= UINT32_MAX ? std::optional<std::uint32_t>(std::uint32_t(id)) : std::nullopt;
    };
    auto callback = number("callback");
    auto error = number("error");
    // Without both ids there is no callback to answer, so the message is only logged.
    if (!callback || !error || !message.contains("cmd") || !message["cmd"].is_string()) {
        std::fprintf(stderr, "quillIpc: dropped a malformed message\n");
        return;
    }
    // The responder is made before the identity check, so a call from an unlabelled view is still
    // rejected through its error callback.
    auto responder = std::make_shared<MessageResponder>(binding.view, *callback, *error);
    auto identity = request_identity(*binding.app, webview.get());
    if (identity.is_error()) {
        responder->reject(identity.error().message);
        return;
    }
    auto call = identity.release_value();
    call.command = message["cmd"].get<std::string>();
    call.callback = *callback;
    call.error = *error;
    // invokeKey is optional here, unlike the scheme transport, where the header is required.
    if (message.contains("invokeKey") && message["invokeKey"].is_string())
        call.invoke_key = message["invokeKey"].get<std::string>();
    // The payload is re-serialized to JSON text; an absent or null payload leaves body at its
    // default.
    if (message.contains("payload") && !message["payload"].is_null())
        call.body = dump_json(message["payload"]);
    binding.app->dispatch(std::move(call), std::move(responder));
}

} // namespace

// Strips every leading and trailing slash: "//a/b/" becomes "/a/b". The root gives "/index.html",
// "/index.html.html", "/index.html/index.html", "/index.html"; duplicates are harmless because the
// first hit wins.
std::vector<std::string> asset_key_candidates(std::string_view request_path)
{
    std::string_view path = request_path;
    while (path.starts_with('/'))
        path.remove_prefix(1);
    while (path.ends_with('/'))
        path.remove_suffix(1);
    std::string key = path.empty() ? std::string("/index.html") : "/" + std::string(path);
    return { key, key + ".html", key + "/index.html", "/index.html" };
}

std::string_view asset_content_type(std::string_view key)
{
    auto dot = key.rfind('.');
    auto slash = key.rfind('/');
    // A dot counts only in the last path segment: "/a.b/c" has no extension. Matching is
    // case-sensitive, so "JS" falls to octet-stream.
    std::string_view extension = (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) ? "" : key.substr(dot + 1);
    if (extension == "html" || extension == "htm")
        return "text/html";
    if (extension == "js" || extension == "mjs")
        return "text/javascript";
    if (extension == "css")
        return "text/css";
    if (extension == "json")
        return "application/json";
    if (extension == "png")
        return "image/png";
    if (extension == "svg")
        return "image/svg+xml";
    return "application/octet-stream";
}

// Both schemes are marked secure and CORS-enabled before their handlers are registered. The
// handlers receive &app raw, so app must outlive the context.
void register_schemes(WebKitWebContext* context, Application& app)
{
    auto* security = webkit_web_context_get_security_manager(context);
    for (char const* scheme : { app_scheme, ipc_scheme }) {
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
    }
    webkit_web_context_register_uri_scheme(context, app_scheme, serve_asset, &app, nullptr);
    webkit_web_context_register_uri_scheme(context, ipc_scheme, serve_ipc, &app, nullptr);
}

void attach_message_handler(WebKitUserContentManager* manager, WebKitWebView* webview, Application& app)
{
    auto* binding = new MessageBinding { &app, std::make_shared<WeakView>(webview) };
    // The detailed signal name matches the handler name registered below; the closure's destroy
    // notify frees the binding.
    g_signal_connect_data(manager, (std::string("script-message-received::") + message_handler_name).c_str(), G_CALLBACK(message_received), binding,
        [](gpointer data, GClosure*) { delete static_cast<MessageBinding*>(data); }, GConnectFlags(0));
    webkit_user_content_manager_register_script_message_handler(manager, message_handler_name);
}

} // namespace quill::shell

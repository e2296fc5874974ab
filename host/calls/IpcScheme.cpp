/*
 * Serves the quill-ipc scheme, the transport where each call is an HTTP request and its answer is
 * that request's response. serve_ipc answers the CORS preflight, refuses anything but POST, reads
 * the body and hands path, headers, body and invoke key to parse_ipc_request. A call without the
 * right key is dropped unanswered. Any other call is dispatched with a SchemeResponder that holds
 * the WebKit request and finishes it once, on the main thread, with status 200 and a
 * Quill-Response marker of ok or error.
 */
#include "IpcScheme.h"

#include "platform/AppOrigin.h"
#include "CallDelivery.h"
#include "CallParsing.h"
#include "CallReceiver.h"
#include "DroppedCalls.h"
#include "platform/GRefPtr.h"
#include "platform/MainThread.h"
#include "platform/SchemeReplies.h"
#include "TextResponder.h"

#include <atomic>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

namespace quill::shell {

namespace {

void add_cors_headers(SoupMessageHeaders* headers)
{
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", page_origins().start.c_str());
    // Page script can read a response header that isn't CORS-safelisted only when it is exposed,
    // so Quill-Response is listed on every answer.
    soup_message_headers_append(headers, "Access-Control-Expose-Headers", "Quill-Response");
}

void finish_ipc(WebKitURISchemeRequest* request, char const* marker, char const* content_type, GBytes* body)
{
    auto stream = adopt_gref(g_memory_input_stream_new_from_bytes(body));
    auto response = adopt_gref(webkit_uri_scheme_response_new(stream.get(), gint64(g_bytes_get_size(body))));
    // Errors also go out with status 200; the page tells them apart only by the Quill-Response
    // marker.
    webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), content_type);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    add_cors_headers(headers);
    soup_message_headers_append(headers, "Quill-Response", marker);
    soup_message_headers_append(headers, "Content-Type", content_type);
    webkit_uri_scheme_response_set_http_headers(response.get(), headers); // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

class SchemeResponder final : public Responder {
public:
    explicit SchemeResponder(GRefPtr<WebKitURISchemeRequest> request)
        : m_request(std::move(request))
    {
    }
    // The responder may be destroyed on an executor thread, so its reference to the request goes
    // to release_on_main instead of being dropped here.
    ~SchemeResponder() override { release_on_main(std::move(m_request)); }

    void resolve(nlohmann::json value) override { answer("ok", "application/json", bytes_of(dump_answer_json(value))); }
    void resolve_raw(std::vector<std::uint8_t> bytes) override { answer("ok", "application/octet-stream", std::move(bytes)); }
    void reject(std::string message) override { answer("error", "text/plain", bytes_of(message)); }

private:
    static std::vector<std::uint8_t> bytes_of(std::string const& text) { return { text.begin(), text.end() }; }

    void answer(char const* marker, char const* content_type, std::vector<std::uint8_t> body)
    {
        // Only the first answer counts; a later resolve or reject, from any thread, does nothing.
        if (m_answered.exchange(true))
            return;
        // The task holds its own reference to the request, so the request outlives the responder
        // while the task waits. The marker and content type are string literals, so their pointers
        // stay valid in the task.
        auto finish = [request = m_request, marker, content_type, body = std::move(body)]() mutable {
            finish_ipc(request.get(), marker, content_type, bytes_from(std::move(body)).get());
        };
        if (is_main_thread())
            finish();
        else
            post_to_main(std::move(finish));
    }

    GRefPtr<WebKitURISchemeRequest> m_request;
    std::atomic<bool> m_answered { false };
};

// The body is in the web process's memory already, so it is read at once, without a turn of the
// loop; reading stops one byte past the bound.
Result<std::string> read_body(WebKitURISchemeRequest* request)
{
    auto stream = adopt_gref(webkit_uri_scheme_request_get_http_body(request));
    std::string body;
    // A request without a body stream gives an empty text, which the call takes as {}.
    if (!stream)
        return body;
    char chunk[64 * 1024];
    for (;;) {
        GErrorSlot error;
        auto count = g_input_stream_read(stream.get(), chunk, sizeof chunk, nullptr, error.out());
        if (count < 0)
            return make_error(std::string("could not read the call's body: ") + error.message());
        if (count == 0)
            return body;
        body.append(chunk, std::size_t(count));
        // Once the text is over max_call_body_size, the rest of the stream is left unread and the
        // text so far is returned.
        if (body.size() > max_call_body_size)
            return body;
    }
}

void answer_preflight(WebKitURISchemeRequest* request)
{
    // The CORS preflight of a call: the app origin may post with our headers.
    auto empty = adopt_gref(g_memory_input_stream_new());
    auto response = adopt_gref(webkit_uri_scheme_response_new(empty.get(), 0));
    // The preflight gets a 204 with no body. Access-Control-Max-Age 86400 lets the page keep it
    // for a day, and the allowed headers are the ones a call sends.
    webkit_uri_scheme_response_set_status(response.get(), 204, nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    add_cors_headers(headers);
    soup_message_headers_append(headers, "Access-Control-Allow-Methods", "POST, OPTIONS");
    soup_message_headers_append(headers, "Access-Control-Allow-Headers", "Content-Type, Quill-Invoke-Key, Quill-Callback, Quill-Error");
    soup_message_headers_append(headers, "Access-Control-Max-Age", "86400");
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void serve_ipc(WebKitURISchemeRequest* request, gpointer data)
{
    auto& app = *static_cast<CallReceiver*>(data);
    char const* method = webkit_uri_scheme_request_get_http_method(request);
    // A request with no method counts as GET, so it is refused as not a POST.
    std::string_view verb = method ? method : "GET";
    if (verb == "OPTIONS") {
        answer_preflight(request);
        return;
    }
    if (verb != "POST") {
        finish_with_error(request, G_IO_ERROR_NOT_SUPPORTED, "calls are POST requests");
        return;
    }

    auto body = read_body(request);
    if (body.is_error()) {
        finish_with_error(request, G_IO_ERROR_FAILED, body.error().message);
        return;
    }
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    char const* path = webkit_uri_scheme_request_get_path(request);
    auto parsed = parse_ipc_request(path ? path : "",
        [headers](char const* name) -> char const* { return headers ? soup_message_headers_get_one(headers, name) : nullptr; },
        body.release_value(), app.invoke_key());
    if (parsed.kind == ParsedCall::Kind::Dropped) {
        // No answer: the request is let go unfinished, and nothing of it is kept.
        report_dropped_call("carried no invoke key or a wrong one");
        return;
    }
    // The responder takes its own reference to the request, which stays pending until the call is
    // answered through it.
    auto responder = std::make_shared<SchemeResponder>(GRefPtr<WebKitURISchemeRequest>(request));
    parsed.request.transport = "post";
    // The caller's web view comes from the request itself, not from anything the page sent.
    dispatch_parsed(app, webkit_uri_scheme_request_get_web_view(request), std::move(parsed), std::move(responder));
}

} // namespace

void register_ipc_scheme(WebKitWebContext* context, CallReceiver& app)
{
    // Registering the scheme as secure keeps calls from a secure page from counting as mixed
    // content. CORS-enabled lets the app origin post to it with the headers above.
    auto* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, ipc_scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, ipc_scheme);
    // The receiver is passed with no destroy notify, so it must outlive the web context's use of
    // this scheme.
    webkit_web_context_register_uri_scheme(context, ipc_scheme, serve_ipc, &app, nullptr);
}

} // namespace quill::shell

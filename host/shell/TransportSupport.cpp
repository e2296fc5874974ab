/*
 * Shared steps of the call transports: parse_call_message drops calls that can't be answered,
 * dispatch_parsed rejects refused ones or adds the sender's identity from request_identity and
 * passes the call to the application, and TextResponder frames the single answer as text for the
 * page.
 */
#include "TransportSupport.h"

#include "AppOrigin.h"
#include "Application.h"

#include <webkit2/webkit2.h>

namespace quill::shell {

std::string dump_answer_json(nlohmann::json const& value)
{
    // Compact output, non-ASCII kept as is, and invalid UTF-8 replaced rather than thrown on.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

GUniquePtr<GBytes> bytes_from(std::vector<std::uint8_t> content)
{
    // The vector moves to the heap so its buffer stays put; the free function deletes it when GLib
    // releases the bytes.
    auto* owned = new std::vector<std::uint8_t>(std::move(content));
    return GUniquePtr<GBytes>(g_bytes_new_with_free_func(owned->data(), owned->size(), [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }, owned));
}

void finish_with_error(WebKitURISchemeRequest* request, int code, std::string const& message)
{
    GErrorPtr error(g_error_new_literal(G_IO_ERROR, code, message.c_str()));
    webkit_uri_scheme_request_finish_error(request, error.get());
}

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
    // remote_url is set only for a page of another origin; a view with no address gets an empty
    // one.
    if (!is_app_origin_uri(uri))
        request.remote_url = uri ? uri : "";
    return request;
}

std::optional<ParsedCall> parse_call_message(std::string_view text, std::string_view invoke_key)
{
    auto parsed = parse_message_text(text, invoke_key);
    if (parsed.kind == ParsedCall::Kind::Dropped) {
        report_dropped_call("carried no invoke key or a wrong one");
        return std::nullopt;
    }
    // Without callback ids an answer has nowhere to go; a Refused call passes on, to be rejected
    // by dispatch_parsed.
    if (!parsed.has_ids) {
        report_dropped_call("named no callbacks to answer");
        return std::nullopt;
    }
    return parsed;
}

void TextResponder::resolve(nlohmann::json value)
{
    answer(m_callback, dump_answer_json(value));
}

void TextResponder::resolve_raw(std::vector<std::uint8_t> bytes)
{
    GCharPtr encoded(g_base64_encode(bytes.data(), bytes.size()));
    answer(m_callback, std::string("0,\"") + encoded.get() + "\"");
}

void TextResponder::reject(std::string message)
{
    answer(m_error, dump_answer_json(nlohmann::json(std::move(message))));
}

void TextResponder::answer(std::uint32_t id, std::string const& value)
{
    // The first of resolve, resolve_raw or reject to get here answers, on any thread; each later
    // one returns, so a reject after a resolve sends nothing.
    if (m_answered.exchange(true))
        return;
    std::string text;
    // The extra 16 cover the brackets, the comma and the id's at most ten digits.
    text.reserve(value.size() + 16);
    text += '[';
    text += std::to_string(id);
    text += ',';
    text += value;
    text += ']';
    deliver(std::move(text));
}

void dispatch_parsed(Application& app, WebKitWebView* webview, ParsedCall parsed, std::shared_ptr<Responder> responder)
{
    if (parsed.kind == ParsedCall::Kind::Refused) {
        responder->reject(std::move(parsed.refusal));
        return;
    }
    auto identity = request_identity(app, webview);
    if (identity.is_error()) {
        responder->reject(identity.error().message);
        return;
    }
    auto call = identity.release_value();
    call.command = std::move(parsed.request.command);
    call.invoke_key = std::move(parsed.request.invoke_key);
    call.callback = parsed.request.callback;
    call.error = parsed.request.error;
    call.body = std::move(parsed.request.body);
    call.transport = parsed.request.transport;
    app.dispatch(std::move(call), std::move(responder));
}

} // namespace quill::shell

/*
 * Shared tail of the transports. parse_call_message turns message text into a parsed call, or
 * reports a drop and yields nothing. dispatch_parsed rejects a refused call, builds the caller's
 * identity from the web view itself (its labels, and a remote URL when its page is not of the
 * app's origin), then copies the parsed fields in and passes the call to the receiver.
 */
#include "CallDelivery.h"

#include "platform/AppOrigin.h"
#include "CallReceiver.h"
#include "DroppedCalls.h"

#include <webkit2/webkit2.h>

namespace quill::shell {

Result<InvokeRequest> request_identity(CallReceiver& app, WebKitWebView* webview)
{
    auto const* labels = webview ? app.labels_of(webview) : nullptr;
    if (!labels)
        return make_error("the call came from an unknown web view");
    InvokeRequest request;
    request.window_label = labels->window;
    request.webview_label = labels->webview;
    request.webview = webview;
    char const* uri = webkit_web_view_get_uri(webview);
    // remote_url is set only for a page outside the app's origin; a null URI there gives an empty
    // string.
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
    // Without ids a refusal has no callback to reach, so the call is dropped rather than answered.
    if (!parsed.has_ids) {
        report_dropped_call("named no callbacks to answer");
        return std::nullopt;
    }
    return parsed;
}

void dispatch_parsed(CallReceiver& app, WebKitWebView* webview, ParsedCall parsed, std::shared_ptr<Responder> responder)
{
    if (parsed.kind == ParsedCall::Kind::Refused) {
        responder->reject(std::move(parsed.refusal));
        return;
    }
    // Identity is checked only after the refusal, so a refused call is answered even from an
    // unknown web view.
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

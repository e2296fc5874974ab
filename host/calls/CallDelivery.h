#pragma once

#include "CallParsing.h"
#include "Ipc.h"
#include "Responder.h"
#include "platform/Result.h"

#include <memory>
#include <optional>
#include <string_view>

typedef struct _WebKitWebView WebKitWebView;

// The steps the transports share once they have read a call. Main thread.
namespace quill::shell {

class CallReceiver;

// The caller as the web view that really sent the call says: its labels and whether its page is
// of the app's own origin.
Result<InvokeRequest> request_identity(CallReceiver&, WebKitWebView*);

// The last step of every transport, for a call that was not dropped: a refused call gets its
// refusal; otherwise the parsed call, with the identity of the web view that sent it, goes to
// the application.
void dispatch_parsed(CallReceiver&, WebKitWebView*, ParsedCall parsed, std::shared_ptr<Responder>);

// A call of the message handler or the pipe (the invoke key, then the call's text): the parsed
// call, or nothing for a call that gets no answer, whose drop is reported.
std::optional<ParsedCall> parse_call_message(std::string_view text, std::string_view invoke_key);

} // namespace quill::shell

#pragma once

typedef struct _WebKitWebContext WebKitWebContext;

namespace quill::shell {

class CallReceiver;

// Registers "quill-ipc" (secure, CORS-enabled) on the web context: the fall-back transport, which
// takes calls as POST quill-ipc://localhost/<command key> and answers each in its response, marked
// by the Quill-Response header ("ok" or "error"). Main thread.
void register_ipc_scheme(WebKitWebContext*, CallReceiver&);

} // namespace quill::shell

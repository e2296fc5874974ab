#pragma once

typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitWebView WebKitWebView;

namespace quill::shell {

class CallReceiver;

// The second transport, for calls the call pipe can't take: the quillIpc script message handler,
// registered with a reply and only in the bridge's own script world, so only the transport script
// (injected into the app's top frame) can post to it. A call's answer is its reply: the text "[id, value]" (or "[id, 0, base64]" for
// raw bytes) that the page hands to runCallback. A dropped call gets no text. Main thread.
void attach_message_handler(WebKitUserContentManager*, WebKitWebView*, CallReceiver&);

} // namespace quill::shell

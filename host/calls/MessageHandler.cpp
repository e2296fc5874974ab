/*
 * Carries calls over a script message handler with a reply. attach_message_handler binds the
 * receiver and a weak reference to one web view to the handler's signal. Each string message from
 * a live view is parsed with the invoke key, and its WebKit reply and script context go into a
 * PendingReply owned by a MessageResponder. The responder's text becomes a string in that context
 * and is returned as the reply on the main thread, which also frees a reply that never got an
 * answer.
 */
#include "MessageHandler.h"

#include "platform/AppOrigin.h"
#include "CallDelivery.h"
#include "CallParsing.h"
#include "CallReceiver.h"
#include "DroppedCalls.h"
#include "platform/GRefPtr.h"
#include "platform/GUniquePtrWebKit.h"
#include "platform/MainThread.h"
#include "TextResponder.h"

#include <webkit2/webkit2.h>

namespace quill::shell {

namespace {

// The reply and the script context its value is made in; both belong to the main thread.
struct PendingReply {
    GUniquePtr<WebKitScriptMessageReply> reply;
    GRefPtr<JSCContext> context;
};

void send_reply(PendingReply& pending, std::string const& text)
{
    auto value = adopt_gref(jsc_value_new_string(pending.context.get(), text.c_str()));
    webkit_script_message_reply_return_value(pending.reply.get(), value.get());
}

class MessageResponder final : public TextResponder {
public:
    MessageResponder(std::unique_ptr<PendingReply> pending, std::uint32_t callback, std::uint32_t error)
        : TextResponder(callback, error)
        , m_pending(std::move(pending))
    {
    }

    // If the responder dies unanswered off the main thread, the posted task does nothing but own
    // the reply, so the reply is released on the main thread. On the main thread, m_pending is
    // simply freed.
    ~MessageResponder() override
    {
        // Unanswered, WebKit replies undefined, which the transport takes as no answer.
        if (m_pending && !is_main_thread())
            post_to_main([pending = std::shared_ptr<PendingReply>(std::move(m_pending))] { });
    }

private:
    void deliver(std::string text) override
    {
        if (is_main_thread()) {
            send_reply(*m_pending, text);
            // Once the reply is sent it is released at once, not kept until the responder dies.
            m_pending.reset();
            return;
        }
        // The unique_ptr becomes a shared_ptr so the posted task can carry the reply; the task
        // then uses it and frees it on the main thread.
        post_to_main([pending = std::shared_ptr<PendingReply>(std::move(m_pending)), text = std::move(text)] { send_reply(*pending, text); });
    }

    std::unique_ptr<PendingReply> m_pending;
};

// A web view that may be gone by the time a message is handled.
struct MessageBinding {
    explicit MessageBinding(CallReceiver* app, WebKitWebView* view)
        : app(app)
    {
        // The reference is weak, so the handler doesn't keep the web view alive; g_weak_ref_get
        // gives null once the view is gone.
        g_weak_ref_init(&ref, view);
    }
    ~MessageBinding() { g_weak_ref_clear(&ref); }

    CallReceiver* app;
    GWeakRef ref;
};

gboolean message_received(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data)
{
    auto& binding = *static_cast<MessageBinding*>(data);
    auto& app = *binding.app;
    auto webview = adopt_gref(static_cast<WebKitWebView*>(g_weak_ref_get(&binding.ref)));
    if (!webview || !jsc_value_is_string(value)) {
        report_dropped_call("was not a call of this page");
        // Every path returns TRUE. A dropped message keeps no reference to the reply, so it gets
        // no answer text.
        return TRUE;
    }
    GCharPtr text(jsc_value_to_string(value));
    auto parsed = parse_call_message(text ? text.get() : "", app.invoke_key());
    if (!parsed)
        return TRUE;
    auto pending = std::make_unique<PendingReply>();
    // The signal only lends the reply, so it is referenced to outlive this call.
    pending->reply.reset(webkit_script_message_reply_ref(reply));
    pending->context = GRefPtr<JSCContext>(jsc_value_get_context(value));
    parsed->request.transport = "message";
    auto responder = std::make_shared<MessageResponder>(std::move(pending), parsed->request.callback, parsed->request.error);
    dispatch_parsed(app, webview.get(), std::move(*parsed), std::move(responder));
    return TRUE;
}

} // namespace

void attach_message_handler(WebKitUserContentManager* manager, WebKitWebView* webview, CallReceiver& app)
{
    // The closure's destroy notify frees each binding when its signal is disconnected. The
    // signal's detail is the handler name, so only that handler's messages arrive here.
    auto* binding = new MessageBinding(&app, webview);
    g_signal_connect_data(manager, (std::string("script-message-with-reply-received::") + message_handler_name).c_str(), G_CALLBACK(message_received), binding,
        [](gpointer data, GClosure*) { delete static_cast<MessageBinding*>(data); }, GConnectFlags(0));
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, message_handler_name, transport_world_name);
}

} // namespace quill::shell

#include "WebViewChannel.h"

#include "shell/GRefPtr.h"
#include "shell/MainThread.h"

#include <atomic>
#include <webkit2/webkit2.h>

namespace quill::bridge {

// What the channels of one web view share: a weak reference (read on the event loop only) and a
// flag that any thread may read, cleared when the web view is destroyed.
struct WebViewChannel::View {
    explicit View(WebKitWebView* webview) { g_weak_ref_init(&ref, webview); }
    ~View() { g_weak_ref_clear(&ref); }

    GWeakRef ref;
    std::atomic<bool> alive { true };
};

namespace {

constexpr char const* view_data_key = "quill-bridge-channel-view";

std::shared_ptr<WebViewChannel::View> view_of(WebKitWebView* webview)
{
    using View = WebViewChannel::View;
    if (auto* existing = static_cast<std::shared_ptr<View>*>(g_object_get_data(G_OBJECT(webview), view_data_key)))
        return *existing;
    auto view = std::make_shared<View>(webview);
    g_object_set_data_full(G_OBJECT(webview), view_data_key, new std::shared_ptr<View>(view),
        [](gpointer data) { delete static_cast<std::shared_ptr<View>*>(data); });
    g_signal_connect(webview, "destroy", G_CALLBACK(+[](GtkWidget* widget, gpointer) {
        if (auto* held = static_cast<std::shared_ptr<View>*>(g_object_get_data(G_OBJECT(widget), view_data_key)))
            (*held)->alive = false;
    }),
        nullptr);
    return view;
}

std::string dump(nlohmann::json const& value)
{
    // Output lines may hold invalid UTF-8 text; the page gets U+FFFD rather than no message.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace

Result<std::shared_ptr<WebViewChannel>> WebViewChannel::create(WebKitWebView* webview, std::uint32_t id, std::shared_ptr<HeldMessages> held)
{
    if (!webview)
        return make_error("the calling web view is gone");
    return std::shared_ptr<WebViewChannel>(new WebViewChannel(view_of(webview), id, std::move(held)));
}

WebViewChannel::WebViewChannel(std::shared_ptr<View> view, std::uint32_t id, std::shared_ptr<HeldMessages> held)
    : m_view(std::move(view))
    , m_id(id)
    , m_held(std::move(held))
{
}

std::string WebViewChannel::inline_script(std::uint32_t id, std::uint64_t index, std::string const& message_json)
{
    return "window.__QUILL_HOST__.runCallback(" + std::to_string(id) + ",{\"message\":" + message_json + ",\"index\":" + std::to_string(index) + "})";
}

std::string WebViewChannel::held_script(std::uint32_t id, std::uint64_t index, std::uint32_t held_number)
{
    return "window.__QUILL_HOST__.invoke(\"plugin:__QUILL_CHANNEL__|fetch\",{\"id\":" + std::to_string(held_number)
        + "}).then((message)=>window.__QUILL_HOST__.runCallback(" + std::to_string(id) + ",{message,index:" + std::to_string(index)
        + "}),(error)=>console.error(\"a held channel message could not be fetched: \"+error))";
}

std::string WebViewChannel::end_script(std::uint32_t id, std::uint64_t message_count)
{
    return "window.__QUILL_HOST__.runCallback(" + std::to_string(id) + ",{\"end\":true,\"index\":" + std::to_string(message_count) + "})";
}

bool WebViewChannel::deliver(std::uint64_t index, nlohmann::json const& message)
{
    if (!m_view->alive)
        return false;
    auto text = dump(message);
    if (text.size() < held_message_threshold)
        return run(inline_script(m_id, index, text), std::nullopt);
    auto number = m_held->hold(message);
    return run(held_script(m_id, index, number), number);
}

void WebViewChannel::end(std::uint64_t message_count)
{
    run(end_script(m_id, message_count), std::nullopt);
}

bool WebViewChannel::run(std::string script, std::optional<std::uint32_t> held_number)
{
    if (!m_view->alive) {
        if (held_number)
            m_held->take(*held_number);
        return false;
    }
    auto task = [view = m_view, held = m_held, held_number, script = std::move(script)] {
        auto webview = shell::adopt_gref(static_cast<WebKitWebView*>(g_weak_ref_get(&view->ref)));
        if (!webview || !view->alive) {
            view->alive = false;
            if (held_number)
                held->take(*held_number);
            return;
        }
        webkit_web_view_evaluate_javascript(webview.get(), script.c_str(), gssize(script.size()), nullptr, nullptr, nullptr, nullptr, nullptr);
    };
    if (shell::is_main_thread())
        task();
    else
        shell::post_to_main(std::move(task));
    return true;
}

} // namespace quill::bridge

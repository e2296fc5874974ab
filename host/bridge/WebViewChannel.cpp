#include "WebViewChannel.h"

#include "shell/GRefPtr.h"
#include "shell/MainThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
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

// One channel's scripts that wait for the page, and whether a batch is on its way.
struct WebViewChannel::Outbox {
    struct Script {
        std::string text;
        std::optional<std::uint32_t> held_number;
    };

    Outbox(std::shared_ptr<View> view, std::shared_ptr<HeldMessages> held)
        : view(std::move(view))
        , held(std::move(held))
    {
    }

    std::shared_ptr<View> const view;
    std::shared_ptr<HeldMessages> const held;
    std::mutex mutex;
    std::condition_variable room;
    std::deque<Script> waiting;
    bool sending { false };
};

namespace {

using Outbox = WebViewChannel::Outbox;

// A page that never finishes a script only slows deliveries down; it never blocks them for good.
constexpr auto longest_wait_for_room = std::chrono::seconds(1);

void release_held(Outbox& outbox, std::deque<Outbox::Script>& scripts)
{
    for (auto& script : scripts) {
        if (script.held_number)
            outbox.held->take(*script.held_number);
    }
    scripts.clear();
}

std::string batch_script(std::deque<Outbox::Script> const& batch)
{
    if (batch.size() == 1)
        return batch.front().text;
    // Each delivery keeps its own try, so one that throws does not cost the rest of the batch.
    std::string script;
    for (auto const& item : batch)
        script += "try{" + item.text + "}catch(error){console.error(error)}\n";
    return script;
}

// Event loop: sends what waits as one script; its completion sends the next batch.
void send_next(std::shared_ptr<Outbox> const& outbox)
{
    std::deque<Outbox::Script> batch;
    {
        std::lock_guard lock(outbox->mutex);
        auto count = std::ptrdiff_t(std::min(outbox->waiting.size(), WebViewChannel::batch_limit));
        batch.assign(std::make_move_iterator(outbox->waiting.begin()), std::make_move_iterator(outbox->waiting.begin() + count));
        outbox->waiting.erase(outbox->waiting.begin(), outbox->waiting.begin() + count);
        if (batch.empty())
            outbox->sending = false;
    }
    outbox->room.notify_all();
    if (batch.empty())
        return;

    auto& view = *outbox->view;
    auto webview = shell::adopt_gref(static_cast<WebKitWebView*>(g_weak_ref_get(&view.ref)));
    if (!webview || !view.alive) {
        view.alive = false;
        release_held(*outbox, batch);
        {
            std::lock_guard lock(outbox->mutex);
            release_held(*outbox, outbox->waiting);
            outbox->sending = false;
        }
        outbox->room.notify_all();
        return;
    }

    auto script = batch_script(batch);
    webkit_web_view_evaluate_javascript(webview.get(), script.c_str(), gssize(script.size()), nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::shared_ptr<Outbox>> outbox(static_cast<std::shared_ptr<Outbox>*>(data));
            GError* error = nullptr;
            if (auto* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error))
                g_object_unref(value);
            g_clear_error(&error);
            send_next(*outbox);
        },
        new std::shared_ptr<Outbox>(outbox));
}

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
    : m_view(view)
    , m_outbox(std::make_shared<Outbox>(std::move(view), held))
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
    auto const on_loop = shell::is_main_thread();
    bool start = false;
    {
        std::unique_lock lock(m_outbox->mutex);
        if (!on_loop) {
            m_outbox->room.wait_for(lock, longest_wait_for_room,
                [&] { return !m_view->alive || m_outbox->waiting.size() < waiting_limit; });
        }
        if (!m_view->alive) {
            if (held_number)
                m_held->take(*held_number);
            return false;
        }
        m_outbox->waiting.push_back({ std::move(script), held_number });
        start = !std::exchange(m_outbox->sending, true);
    }
    if (start)
        shell::post_to_main([outbox = m_outbox] { send_next(outbox); });
    return true;
}

} // namespace quill::bridge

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

// One channel's deliveries that wait for the page, and whether a batch is on its way.
struct WebViewChannel::Outbox {
    struct Delivery {
        // A frame for the page's callback ({message, index} or the end marker), or a whole script.
        std::string text;
        bool is_frame;
        std::optional<std::uint32_t> held_number;
    };

    Outbox(std::shared_ptr<View> view, std::uint32_t id, std::shared_ptr<HeldMessages> held)
        : view(std::move(view))
        , id(id)
        , held(std::move(held))
    {
    }

    std::shared_ptr<View> const view;
    std::uint32_t const id;
    std::shared_ptr<HeldMessages> const held;
    std::mutex mutex;
    std::condition_variable room;
    std::deque<Delivery> waiting;
    std::size_t next_batch_limit { WebViewChannel::first_batch_limit };
    bool sending { false };
};

namespace {

using Outbox = WebViewChannel::Outbox;

// A page that never finishes a script only slows deliveries down; it never blocks them for good.
constexpr auto longest_wait_for_room = std::chrono::seconds(1);
// A page that never answers a batch (it is stuck, or gone without saying so) gets the next one
// after this long.
constexpr guint longest_wait_for_batch_ms = 2000;

std::string dump(nlohmann::json const& value)
{
    // Output lines may hold invalid UTF-8 text; the page gets U+FFFD rather than no message.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void release_held(Outbox& outbox, std::deque<Outbox::Delivery>& deliveries)
{
    for (auto& delivery : deliveries) {
        if (delivery.held_number)
            outbox.held->take(*delivery.held_number);
    }
    deliveries.clear();
}

// The body of an async function that runs the batch's deliveries in order and then waits for the
// next frame. Frames go in as one JSON text, which the page parses far faster than as many
// script statements. Each delivery keeps its own try, so one that throws costs no other. Once a
// stretch of deliveries has taken `slice_ms`, the rest wait for the next frame, so the page draws
// in between however long the batch is. A hidden page draws no frames; its timers still run, if
// slowly, so no wait is longer than `page_frame_wait_ms`.
constexpr int slice_ms = 8;
constexpr int page_frame_wait_ms = 100;

std::string batch_body(std::uint32_t id, std::deque<Outbox::Delivery> const& batch)
{
    std::string body = "const host=window.__QUILL_HOST__;let slice=performance.now();"
                       "const drawn=()=>new Promise((go)=>{requestAnimationFrame(()=>go());setTimeout(go,"
        + std::to_string(page_frame_wait_ms) + ");});\n";
    std::string frames;
    auto add_frames = [&] {
        if (frames.empty())
            return;
        body += "for(const frame of JSON.parse(" + dump("[" + frames + "]") + ")){try{host.runCallback(" + std::to_string(id)
            + ",frame)}catch(error){console.error(error)}if(performance.now()-slice>" + std::to_string(slice_ms)
            + "){await drawn();slice=performance.now();}}\n";
        frames.clear();
    };
    for (auto const& delivery : batch) {
        if (delivery.is_frame) {
            if (!frames.empty())
                frames += ',';
            frames += delivery.text;
            continue;
        }
        add_frames();
        body += "try{" + delivery.text + "}catch(error){console.error(error)}\n";
    }
    add_frames();
    body += "await drawn();";
    return body;
}

void send_next(std::shared_ptr<Outbox> const& outbox);

// A batch on its way: whichever comes first, the page's answer or the timeout, sends the next.
struct SentBatch {
    std::shared_ptr<Outbox> outbox;
    guint timeout { 0 };
    bool done { false };
};

void batch_done(std::shared_ptr<SentBatch> const& sent)
{
    if (std::exchange(sent->done, true))
        return;
    if (auto timeout = std::exchange(sent->timeout, 0))
        g_source_remove(timeout);
    send_next(sent->outbox);
}

// Event loop: sends what waits as one script.
void send_next(std::shared_ptr<Outbox> const& outbox)
{
    std::deque<Outbox::Delivery> batch;
    {
        std::lock_guard lock(outbox->mutex);
        auto count = std::ptrdiff_t(std::min(outbox->waiting.size(), outbox->next_batch_limit));
        if (std::size_t(count) == outbox->next_batch_limit)
            outbox->next_batch_limit = std::min(2 * outbox->next_batch_limit, WebViewChannel::batch_limit);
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

    auto sent = std::make_shared<SentBatch>(SentBatch { outbox });
    sent->timeout = g_timeout_add_full(G_PRIORITY_DEFAULT, longest_wait_for_batch_ms,
        [](gpointer data) -> gboolean {
            auto& sent = *static_cast<std::shared_ptr<SentBatch>*>(data);
            sent->timeout = 0;
            batch_done(sent);
            return G_SOURCE_REMOVE;
        },
        new std::shared_ptr<SentBatch>(sent), [](gpointer data) { delete static_cast<std::shared_ptr<SentBatch>*>(data); });

    auto body = batch_body(outbox->id, batch);
    webkit_web_view_call_async_javascript_function(webview.get(), body.c_str(), gssize(body.size()), nullptr, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::shared_ptr<SentBatch>> sent(static_cast<std::shared_ptr<SentBatch>*>(data));
            GError* error = nullptr;
            if (auto* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error))
                g_object_unref(value);
            g_clear_error(&error);
            batch_done(*sent);
        },
        new std::shared_ptr<SentBatch>(sent));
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

} // namespace

Result<std::shared_ptr<WebViewChannel>> WebViewChannel::create(WebKitWebView* webview, std::uint32_t id, std::shared_ptr<HeldMessages> held)
{
    if (!webview)
        return make_error("the calling web view is gone");
    return std::shared_ptr<WebViewChannel>(new WebViewChannel(view_of(webview), id, std::move(held)));
}

WebViewChannel::WebViewChannel(std::shared_ptr<View> view, std::uint32_t id, std::shared_ptr<HeldMessages> held)
    : m_view(view)
    , m_outbox(std::make_shared<Outbox>(std::move(view), id, held))
    , m_id(id)
    , m_held(std::move(held))
{
}

std::string WebViewChannel::frame(std::uint64_t index, std::string const& message_json)
{
    return "{\"message\":" + message_json + ",\"index\":" + std::to_string(index) + "}";
}

std::string WebViewChannel::inline_script(std::uint32_t id, std::uint64_t index, std::string const& message_json)
{
    return "window.__QUILL_HOST__.runCallback(" + std::to_string(id) + "," + frame(index, message_json) + ")";
}

std::string WebViewChannel::held_script(std::uint32_t id, std::uint64_t index, std::uint32_t held_number)
{
    return "window.__QUILL_HOST__.invoke(\"plugin:__QUILL_CHANNEL__|fetch\",{\"id\":" + std::to_string(held_number)
        + "}).then((message)=>window.__QUILL_HOST__.runCallback(" + std::to_string(id) + ",{message,index:" + std::to_string(index)
        + "}),(error)=>console.error(\"a held channel message could not be fetched: \"+error))";
}

std::string WebViewChannel::end_frame(std::uint64_t message_count)
{
    return "{\"end\":true,\"index\":" + std::to_string(message_count) + "}";
}

bool WebViewChannel::deliver(std::uint64_t index, nlohmann::json const& message)
{
    if (!m_view->alive)
        return false;
    auto text = dump(message);
    if (text.size() < held_message_threshold)
        return run(frame(index, text), true, std::nullopt);
    auto number = m_held->hold(message);
    return run(held_script(m_id, index, number), false, number);
}

void WebViewChannel::end(std::uint64_t message_count)
{
    run(end_frame(message_count), true, std::nullopt);
}

bool WebViewChannel::run(std::string text, bool is_frame, std::optional<std::uint32_t> held_number)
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
        m_outbox->waiting.push_back({ std::move(text), is_frame, held_number });
        start = !std::exchange(m_outbox->sending, true);
    }
    if (start)
        shell::post_to_main([outbox = m_outbox] { send_next(outbox); });
    return true;
}

} // namespace quill::bridge

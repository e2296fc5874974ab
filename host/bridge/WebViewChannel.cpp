#include "WebViewChannel.h"

#include "calls/TextResponder.h"
#include "platform/AppOrigin.h"
#include "platform/GRefPtr.h"
#include "platform/GUniquePtr.h"
#include "platform/MainThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <webkit2/webkit2.h>

namespace quill::bridge {

extern char const channel_batch_script[];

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
        // One item of a batch: a frame for the page's callback ({message, index} or the end
        // marker), or {held, index} for a message the page fetches.
        std::string text;
        std::optional<std::uint32_t> held_number;
        // What it weighs against the byte limits: its text, or a held message's JSON text.
        std::size_t bytes;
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
    std::size_t waiting_bytes { 0 };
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

void release_held(Outbox& outbox, std::deque<Outbox::Delivery>& deliveries)
{
    for (auto& delivery : deliveries) {
        if (delivery.held_number)
            outbox.held->take(*delivery.held_number);
    }
    deliveries.clear();
}

constexpr int slice_ms = 8;
constexpr int page_frame_wait_ms = 100;

// The arguments of channel-batch.js, owned by the caller: the web view takes no reference of its
// own to a floating value, so one left floating kept every batch's text for good.
shell::GUniquePtr<GVariant> batch_arguments(std::uint32_t id, std::deque<Outbox::Delivery> const& batch)
{
    std::string deliveries = "[";
    for (auto const& delivery : batch) {
        if (deliveries.size() > 1)
            deliveries += ',';
        deliveries += delivery.text;
    }
    deliveries += ']';
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&builder, "{sv}", "id", g_variant_new_uint32(id));
    g_variant_builder_add(&builder, "{sv}", "deliveries", g_variant_new_take_string(g_strndup(deliveries.data(), deliveries.size())));
    g_variant_builder_add(&builder, "{sv}", "sliceMs", g_variant_new_int32(slice_ms));
    g_variant_builder_add(&builder, "{sv}", "frameWaitMs", g_variant_new_int32(page_frame_wait_ms));
    return shell::GUniquePtr<GVariant>(g_variant_ref_sink(g_variant_builder_end(&builder)));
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
        auto const most = std::min(outbox->waiting.size(), outbox->next_batch_limit);
        std::size_t count = 0;
        std::size_t bytes = 0;
        // At least one, however large.
        while (count < most && (count == 0 || bytes + outbox->waiting[count].bytes <= WebViewChannel::batch_bytes_limit))
            bytes += outbox->waiting[count++].bytes;
        if (count == outbox->next_batch_limit)
            outbox->next_batch_limit = std::min(2 * outbox->next_batch_limit, WebViewChannel::batch_limit);
        auto const taken = outbox->waiting.begin() + std::ptrdiff_t(count);
        batch.assign(std::make_move_iterator(outbox->waiting.begin()), std::make_move_iterator(taken));
        outbox->waiting.erase(outbox->waiting.begin(), taken);
        outbox->waiting_bytes -= bytes;
        if (batch.empty())
            outbox->sending = false;
    }
    outbox->room.notify_all();
    if (batch.empty())
        return;

    auto& view = *outbox->view;
    auto webview = shell::adopt_gref(static_cast<WebKitWebView*>(g_weak_ref_get(&view.ref)));
    bool closed = !webview || !view.alive;
    // A page of another origin never gets a child's output: the app's page that asked for it is
    // gone, as it is when the view closed, so what waits goes.
    if (closed || !shell::is_app_origin_uri(webkit_web_view_get_uri(webview.get()))) {
        if (closed)
            view.alive = false;
        release_held(*outbox, batch);
        {
            std::lock_guard lock(outbox->mutex);
            release_held(*outbox, outbox->waiting);
            outbox->waiting_bytes = 0;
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

    auto arguments = batch_arguments(outbox->id, batch);
    webkit_web_view_call_async_javascript_function(webview.get(), channel_batch_script, -1, arguments.get(), nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::shared_ptr<SentBatch>> sent(static_cast<std::shared_ptr<SentBatch>*>(data));
            // What the script answers and whether it threw don't matter: the batch is over.
            shell::GErrorSlot error;
            shell::adopt_gref(webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, error.out()));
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

std::string WebViewChannel::held_frame(std::uint64_t index, std::uint32_t held_number)
{
    return "{\"held\":" + std::to_string(held_number) + ",\"index\":" + std::to_string(index) + "}";
}

std::string WebViewChannel::end_frame(std::uint64_t message_count)
{
    return "{\"end\":true,\"index\":" + std::to_string(message_count) + "}";
}

bool WebViewChannel::deliver(std::uint64_t index, nlohmann::json const& message)
{
    if (!m_view->alive)
        return false;
    auto text = shell::dump_answer_json(message);
    if (text.size() < held_message_threshold) {
        auto item = frame(index, text);
        auto const bytes = item.size();
        return run(std::move(item), bytes, std::nullopt);
    }
    auto number = m_held->hold(message);
    return run(held_frame(index, number), text.size(), number);
}

void WebViewChannel::end(std::uint64_t message_count)
{
    auto item = end_frame(message_count);
    auto const bytes = item.size();
    run(std::move(item), bytes, std::nullopt);
}

bool WebViewChannel::run(std::string text, std::size_t bytes, std::optional<std::uint32_t> held_number)
{
    auto const on_loop = shell::is_main_thread();
    bool start = false;
    {
        std::unique_lock lock(m_outbox->mutex);
        if (!on_loop) {
            m_outbox->room.wait_for(lock, longest_wait_for_room,
                [&] { return !m_view->alive || (m_outbox->waiting.size() < waiting_limit && m_outbox->waiting_bytes < waiting_bytes_limit); });
        }
        if (!m_view->alive) {
            if (held_number)
                m_held->take(*held_number);
            return false;
        }
        m_outbox->waiting.push_back({ std::move(text), held_number, bytes });
        m_outbox->waiting_bytes += bytes;
        start = !std::exchange(m_outbox->sending, true);
    }
    if (start)
        shell::post_to_main([outbox = m_outbox] { send_next(outbox); });
    return true;
}

} // namespace quill::bridge

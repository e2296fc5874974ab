// quill-bench-spawn [LINES]
//
// Lines per second from a child writing LINES lines of 80 bytes until the page's listener has
// seen the last one, beside the ceiling of the same web view: as many delivery scripts, one per
// message, at most 64 waiting for the event loop, with no child and no pipes. Samples the host's resident memory while each runs and
// prints one JSON object. Run it under a display (scripts/test-session).
#include "bridge/HeldMessages.h"
#include "bridge/WebViewChannel.h"
#include "platform/Executor.h"
#include "platform/MainThread.h"
#include "plugins/shell/ChildProcess.h"
#include "plugins/shell/Forwarding.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtk/gtk.h>
#include <string>
#include <webkit2/webkit2.h>

using namespace quill;
using Clock = std::chrono::steady_clock;

namespace {

char const page[] = R"html(<!doctype html><meta charset="utf-8"><body><script>
let seen = 0;
let target = 0;
const listeners = [(line) => { if (++seen === target) window.webkit.messageHandlers.bench.postMessage(seen); }];
window.__QUILL_HOST__ = {
  runCallback(id, frame) {
    if (frame.end || frame.message.event !== 'Stdout') return;
    for (const listener of listeners) listener(frame.message.payload);
  }
};
</script></body>)html";

struct Bench {
    GMainLoop* loop { nullptr };
    WebKitWebView* webview { nullptr };
    bool loaded { false };
    bool last_seen { false };
    std::vector<long> rss_kib;
};

Bench bench;

// Keeps at most `window` scripts posted to the event loop and not yet handed to the web view.
class ScriptPacer {
public:
    explicit ScriptPacer(int window)
        : m_window(window)
    {
    }

    // The posted tasks refer to this pacer; wait until the loop has run them all.
    ~ScriptPacer()
    {
        std::unique_lock lock(m_mutex);
        m_room.wait(lock, [this] { return m_in_flight == 0; });
    }

    void post(std::string script)
    {
        std::unique_lock lock(m_mutex);
        ++m_in_flight;
        shell::post_to_main([this, script = std::move(script)] {
            webkit_web_view_evaluate_javascript(bench.webview, script.c_str(), gssize(script.size()), nullptr, nullptr, nullptr, nullptr, nullptr);
            {
                std::lock_guard lock(m_mutex);
                --m_in_flight;
            }
            m_room.notify_all();
        });
        m_room.wait(lock, [this] { return m_in_flight < m_window; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_room;
    int m_in_flight { 0 };
    int const m_window;
};

long resident_kib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

void run_until(bool const& flag)
{
    while (!flag)
        g_main_context_iteration(nullptr, TRUE);
}

void reset_page(long lines)
{
    bench.last_seen = false;
    auto script = "seen = 0; target = " + std::to_string(lines) + ";";
    webkit_web_view_evaluate_javascript(bench.webview, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Runs `start`, then the loop until the page has seen the last line, sampling memory meanwhile.
double timed(long lines, std::function<void()> const& start)
{
    reset_page(lines);
    bench.rss_kib.clear();
    bench.rss_kib.push_back(resident_kib());
    auto sampler = g_timeout_add(100, [](gpointer) -> gboolean {
        bench.rss_kib.push_back(resident_kib());
        return G_SOURCE_CONTINUE;
    }, nullptr);
    auto const began = Clock::now();
    start();
    run_until(bench.last_seen);
    auto const seconds = std::chrono::duration<double>(Clock::now() - began).count();
    g_source_remove(sampler);
    bench.rss_kib.push_back(resident_kib());
    return seconds;
}

std::string memory_figures()
{
    auto [low, high] = std::minmax_element(bench.rss_kib.begin(), bench.rss_kib.end());
    return "{\"start_kib\":" + std::to_string(bench.rss_kib.front()) + ",\"min_kib\":" + std::to_string(*low) + ",\"max_kib\":" + std::to_string(*high)
        + ",\"end_kib\":" + std::to_string(bench.rss_kib.back()) + ",\"samples\":" + std::to_string(bench.rss_kib.size()) + "}";
}

} // namespace

int main(int argc, char** argv)
{
    long const lines = argc > 1 ? std::atol(argv[1]) : 200000;
    gtk_init(&argc, &argv);

    auto* manager = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler(manager, "bench");
    g_signal_connect(manager, "script-message-received::bench", G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) { bench.last_seen = true; }), nullptr);
    bench.webview = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(manager));
    auto* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(bench.webview));
    gtk_widget_show_all(window);
    g_signal_connect(bench.webview, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
        if (event == WEBKIT_LOAD_FINISHED)
            bench.loaded = true;
    }), nullptr);
    // Channels deliver only to a page of the app's origin.
    webkit_web_view_load_html(bench.webview, page, "quill://localhost/");
    run_until(bench.loaded);

    auto held = std::make_shared<bridge::HeldMessages>();
    auto channel = bridge::WebViewChannel::create(bench.webview, 1, held).release_value();
    std::string const line(79, 'x');
    nlohmann::json const message { { "event", "Stdout" }, { "payload", line + "\n" } };

    // Warm the web view's script path once so neither run pays for it.
    timed(1000, [&] {
        (void)shell::Executor::shared().spawn([channel, message] {
            for (std::uint64_t index = 0; index < 1000; ++index)
                channel->deliver(index, message);
        });
    });

    auto const ceiling_seconds = timed(lines, [&] {
        (void)shell::Executor::shared().spawn([message, lines] {
            ScriptPacer pacer(64);
            auto const text = message.dump();
            for (std::uint64_t index = 0; index < std::uint64_t(lines); ++index)
                pacer.post(bridge::WebViewChannel::inline_script(1, index, text));
        });
    });
    auto const ceiling_memory = memory_figures();

    auto const stream_seconds = timed(lines, [&] {
        auto started = plugins::process::ChildProcess::spawn({ "sh", { "-c", "yes " + line + " | head -n " + std::to_string(lines) }, std::nullopt, {} });
        if (started.is_error()) {
            std::fprintf(stderr, "quill-bench-spawn: %s\n", started.error().message.c_str());
            std::exit(1);
        }
        auto child = started.value().child;
        if (auto forwarding = child->forward(channel, nullptr); forwarding.is_error()) {
            std::fprintf(stderr, "quill-bench-spawn: %s\n", forwarding.error().message.c_str());
            std::exit(1);
        }
    });

    double const ceiling_rate = lines / ceiling_seconds;
    double const stream_rate = lines / stream_seconds;
    std::printf("{\"lines\":%ld,\"ceiling_lines_per_second\":%.0f,\"stream_lines_per_second\":%.0f,\"ratio\":%.3f,"
                "\"ceiling_rss\":%s,\"stream_rss\":%s}\n",
        lines, ceiling_rate, stream_rate, stream_rate / ceiling_rate, ceiling_memory.c_str(), memory_figures().c_str());
    std::fflush(stdout);
    std::_Exit(0);
}

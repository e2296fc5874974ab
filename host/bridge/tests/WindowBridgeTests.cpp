// The bridge in a real window: the real application, web views, transports and bootstrap scripts,
// with a one-page asset set and a "path" plug-in of the test's own. Needs a display (scripts/test
// provides one under Xvfb); without one the test is skipped.
#include "app/Application.h"
#include "bridge/Bridge.h"
#include "bridge/CompiledCapabilities.h"
#include "calls/Invocation.h"
#include "platform/GRefPtr.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

using namespace quill;

namespace {

class OnePage final : public shell::AssetProvider {
public:
    void setup_assets() const override { }
    std::optional<std::vector<std::uint8_t>> get_asset(std::string_view key) const override
    {
        if (key != "/index.html")
            return std::nullopt;
        std::string_view page = "<!doctype html><html><body><p>bridge test</p></body></html>";
        return std::vector<std::uint8_t>(page.begin(), page.end());
    }
    std::span<shell::AssetEntry const> list_assets() const override { return {}; }
    shell::ScriptHashList page_script_hashes(std::string_view) const override { return { {}, {} }; }
};

// Runs an async function body in the web view and hands its JSON (or the error) to `done`.
void run_js(WebKitWebView* view, std::string body, std::function<void(std::string)> done)
{
    auto* holder = new std::function<void(std::string)>(std::move(done));
    webkit_web_view_call_async_javascript_function(view, body.c_str(), gssize(body.size()), nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::function<void(std::string)>> done(static_cast<std::function<void(std::string)>*>(data));
            shell::GErrorSlot error;
            auto value = shell::adopt_gref(webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, error.out()));
            if (!value) {
                (*done)(std::string("error: ") + error.message());
                return;
            }
            shell::GCharPtr json(jsc_value_to_json(value.get(), 0));
            (*done)(json ? json.get() : "undefined");
        },
        holder);
}

// The body of an async function: the answer of a join made now, and of the one made before the
// transport existed (only the first page of a window has one).
constexpr char const* call_join = R"(
    const settle = (promise) => promise.then((ok) => ({ ok }), (error) => ({ error: String(error) }));
    const now = await settle(window.__QUILL_HOST__.invoke('plugin:path|join', { paths: ['a', 'b'] }));)";
constexpr char const* early_answer = R"(
    if (window.__early) now.early = await settle(window.__early);)";
// A frame of another origin inside the app's page: it gets the host page API but no transport.
constexpr char const* frame_probe = R"(
    now.frame = await new Promise((resolve) => {
        window.addEventListener('message', (event) => resolve(event.data), { once: true });
        const frame = document.createElement('iframe');
        frame.src = 'data:text/html,<script>parent.postMessage({ host: typeof window.__QUILL_HOST__, ipc: typeof window.__QUILL_IPC__ }, "*")</script>';
        document.body.append(frame);
    });)";
constexpr char const* return_now = "\n    return now;";

nlohmann::json parsed(std::string const& text)
{
    return nlohmann::json::parse(text, nullptr, false);
}

} // namespace

TEST(WindowBridge, EarlyCallQueuedLocalAdmittedForeignFrameWithoutTransportOtherWindowAndRemoteRefused)
{
    if (!gtk_init_check(nullptr, nullptr))
        GTEST_SKIP() << "no display";

    auto created = shell::ApplicationBuilder::create();
    ASSERT_TRUE(created.is_ok());
    auto builder = created.release_value();
    // What bridge::install does, with one script between the host page API and its transport: a
    // call made there finds no transport yet and must wait in the queue.
    auto held = std::make_shared<bridge::HeldMessages>();
    auto the_bridge = std::make_shared<bridge::Bridge>(std::make_shared<bridge::Authority>(bridge::compiled_capability_set()), held);
    builder.add_bootstrap_script(bridge::host_api_script());
    builder.add_bootstrap_script("if (window === window.top) window.__early = window.__QUILL_HOST__.invoke('plugin:path|join', { paths: ['a', 'b'] });");
    builder.add_bootstrap_script(bridge::ipc_transport_script(builder.invoke_key()), shell::ApplicationBuilder::ScriptWorld::Transport);
    builder.manage(held);
    builder.set_channel_plugin(the_bridge->channel_plugin(the_bridge));
    builder.set_invoke_handler([the_bridge](shell::InvokeRequest request, std::shared_ptr<shell::Responder> responder) {
        the_bridge->handle(std::move(request), std::move(responder));
    });
    shell::Plugin path;
    path.name = "path";
    path.command_handler = [](shell::Invocation& invocation) {
        if (invocation.command != "join")
            return shell::CommandOutcome::UnknownCommand;
        invocation.responder->resolve("joined");
        return shell::CommandOutcome::Handled;
    };
    ASSERT_TRUE(builder.set_core_plugin(std::move(path)).is_ok());

    char profile_template[] = "/tmp/quill-bridge-window-XXXXXX";
    std::string profile = mkdtemp(profile_template);
    builder.set_data_dir(profile);

    std::map<std::string, std::string> answers;
    int pending_windows = 2;
    shell::Application* running = nullptr;
    builder.on_window_created([&](shell::Application& app, GtkWindow*, WebKitWebView* view) {
        running = &app;
        std::string label = app.labels_of(view)->window;
        struct Steps {
            std::string label;
            int loads { 0 };
            std::map<std::string, std::string>* answers;
            int* pending;
            shell::Application* app;
        };
        auto* steps = new Steps { label, 0, &answers, &pending_windows, &app };
        g_signal_connect_data(view, "load-changed", G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
            auto* steps = static_cast<Steps*>(data);
            if (event != WEBKIT_LOAD_FINISHED)
                return;
            ++steps->loads;
            bool first = steps->loads == 1;
            if (!first) {
                // The main window was sent to another origin: it must come back to the app's page,
                // whose transport still answers. Loads of the foreign page itself are not waited on.
                char const* uri = webkit_web_view_get_uri(view);
                if (!uri || !std::string_view(uri).starts_with("quill://localhost/"))
                    return;
            }
            auto body = std::string(call_join) + (first ? early_answer : "") + (first && steps->label == "main" ? frame_probe : "") + return_now;
            run_js(view, body, [steps, view, first](std::string answer) {
                (*steps->answers)[steps->label + (first ? "/app" : "/back")] = answer;
                if (first && steps->label == "main") {
                    // The same web view, now given a page of another origin (about:blank: a web
                    // address would be refused before it loads).
                    webkit_web_view_load_html(view, "<!doctype html><p>elsewhere</p>", nullptr);
                    return;
                }
                if (--*steps->pending == 0)
                    steps->app->exit(0);
            });
        }), steps, [](gpointer data, GClosure*) { delete static_cast<Steps*>(data); }, GConnectFlags(0));
    });
    g_timeout_add_seconds(60, [](gpointer data) -> gboolean {
        auto* app = *static_cast<shell::Application**>(data);
        if (app)
            app->exit(1);
        return G_SOURCE_REMOVE; }, &running);

    OnePage assets;
    shell::ShellContext context;
    context.assets = &assets;
    shell::WindowConfig main_window;
    main_window.label = "main";
    shell::WindowConfig other_window;
    other_window.label = "other";
    context.windows = { main_window, other_window };
    context.identifier = "com.quill-mere.bridge-test";

    auto app = std::move(builder).build(std::move(context));
    ASSERT_TRUE(app.is_ok()) << app.error().message;
    int code = app.value()->run();
    std::filesystem::remove_all(profile);

    EXPECT_EQ(code, 0) << "timed out";
    EXPECT_EQ(parsed(answers["main/app"]), nlohmann::json::parse(R"({"ok":"joined","early":{"ok":"joined"},"frame":{"host":"object","ipc":"undefined"}})"));
    EXPECT_EQ(parsed(answers["other/app"]), nlohmann::json::parse(R"({"error":"Command plugin:path|join not allowed by ACL","early":{"error":"Command plugin:path|join not allowed by ACL"}})"));
    EXPECT_EQ(parsed(answers["main/back"]), nlohmann::json::parse(R"({"ok":"joined"})"));
}

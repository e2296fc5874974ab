#include "Application.h"

#include "platform/DropTracker.h"
#include "platform/Fatal.h"
#include "platform/GRefPtr.h"
#include "platform/GUniquePtrWebKit.h"
#include "platform/AppOrigin.h"
#include "platform/AssetScheme.h"
#include "calls/IpcScheme.h"
#include "calls/MessageHandler.h"
#include "platform/NavigationPolicy.h"
#include "calls/PipeTransport.h"
#include "platform/Allocator.h"
#include "platform/Painting.h"
#include "calls/Z85.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <fstream>
#include <gtk/gtk.h>
#include <iterator>
#include <webkit2/webkit2.h>

namespace quill::shell {

struct MainWindow {
    Application* app { nullptr };
    GtkWidget* window { nullptr };   // owned by GTK until destroyed
    WebKitWebView* webview { nullptr }; // a child of the window
    Application::ViewLabels labels;
    DropTracker drops;
    std::string start_uri; // the page the window opens with
    bool has_page { false }; // an app page of this window has committed and not ended since
    std::vector<gint64> recent_crashes; // monotonic times, at most crash_limit of them
    bool given_up { false }; // the error page is shown; the app page is not loaded again
};

namespace {

std::vector<std::string> read_command_line()
{
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> values;
    std::size_t start = 0;
    while (start < all.size()) {
        auto end = all.find('\0', start);
        if (end == std::string::npos)
            end = all.size();
        values.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return values;
}

Result<void> set_up(Plugin const& plugin, App& app)
{
    if (!plugin.setup)
        return {};
    auto result = plugin.setup(app);
    if (result.is_error())
        return make_error("failed to set up plugin `" + plugin.name + "`: " + result.error().message);
    return {};
}

std::vector<std::string> dropped_paths(GtkSelectionData* data)
{
    std::vector<std::string> paths;
    GUniquePtr<char*> uris(data ? gtk_selection_data_get_uris(data) : nullptr);
    for (auto** uri = uris.get(); uri && *uri; ++uri) {
        if (GCharPtr path { g_filename_from_uri(*uri, nullptr, nullptr) }) {
            // The page's texts are UTF-8: it could never name an item that is not, so none is admitted.
            if (g_utf8_validate(path.get(), -1, nullptr))
                paths.emplace_back(path.get());
        }
    }
    return paths;
}

void drag_data_received(GtkWidget*, GdkDragContext* context, int, int, GtkSelectionData* data, guint, guint, gpointer user_data)
{
    auto& window = *static_cast<MainWindow*>(user_data);
    auto paths = window.drops.data_received(context, dropped_paths(data));
    if (!paths.empty())
        window.app->emit(AppEvent { AppEvent::Kind::DragDrop, 0, std::move(paths) });
}

gboolean drag_drop(GtkWidget*, GdkDragContext* context, int, int, guint, gpointer user_data)
{
    auto& window = *static_cast<MainWindow*>(user_data);
    auto paths = window.drops.dropped(context);
    if (!paths.empty())
        window.app->emit(AppEvent { AppEvent::Kind::DragDrop, 0, std::move(paths) });
    return FALSE; // WebKit goes on with the drop: the page gets its DOM drop events
}

// A web process that dies at every load is not started again for good: after this many ends
// within crash_window_us, the window shows why instead.
constexpr std::size_t crash_limit = 3;
constexpr gint64 crash_window_us = 30 * G_USEC_PER_SEC;

// Whether this end makes crash_limit within crash_window_us.
bool crashes_too_often(MainWindow& window)
{
    auto now = g_get_monotonic_time();
    std::erase_if(window.recent_crashes, [&](gint64 time) { return now - time > crash_window_us; });
    window.recent_crashes.push_back(now);
    return window.recent_crashes.size() >= crash_limit;
}

// The children that a page started can be stopped only by that page: once it is gone, they are
// ended (the plug-ins' hooks) rather than left to stream into a page that has no record of them.
void page_ended(MainWindow& window)
{
    window.has_page = false;
    window.app->emit(AppEvent { AppEvent::Kind::PageEnded, 0, {} });
}

// A new app page (a reload, or the load after a dead web process) replaces the window's last one.
void load_changed(WebKitWebView* webview, WebKitLoadEvent event, gpointer user_data)
{
    auto& window = *static_cast<MainWindow*>(user_data);
    if (event != WEBKIT_LOAD_COMMITTED || !is_app_origin_uri(webkit_web_view_get_uri(webview)))
        return;
    if (window.has_page)
        page_ended(window);
    window.has_page = true;
}

// A dead web process leaves a frozen window: say so, end what its page started (nothing else can
// stop it now) and load the page again, which starts a new web process.
void web_process_terminated(WebKitWebView* webview, WebKitWebProcessTerminationReason reason, gpointer user_data)
{
    auto& window = *static_cast<MainWindow*>(user_data);
    char const* why = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded its memory limit"
        : reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API                ? "was ended"
                                                                        : "crashed";
    page_ended(window);
    if (window.given_up) {
        std::fprintf(stderr, "quillmere: the web process of window `%s` %s\n", window.labels.window.c_str(), why);
        return;
    }
    if (crashes_too_often(window)) {
        window.given_up = true;
        std::string reason_text = std::string("The web process ") + why + ": it ended " + std::to_string(crash_limit) + " times within "
            + std::to_string(crash_window_us / G_USEC_PER_SEC) + " seconds, so the page is not loaded again.";
        std::fprintf(stderr, "quillmere: the web process of window `%s` %s; %s\n", window.labels.window.c_str(), why, reason_text.c_str());
        show_error_page(webview, "Quillmere can't show its page", reason_text);
        return;
    }
    std::fprintf(stderr, "quillmere: the web process of window `%s` %s; reloading the page\n", window.labels.window.c_str(), why);
    // From the loop, once WebKit is done with the dead process; the window may be gone by then.
    struct Reload {
        GWeakRef view;
        std::string uri;
    };
    auto* reload = new Reload { {}, window.start_uri };
    g_weak_ref_init(&reload->view, webview);
    g_idle_add_full(G_PRIORITY_DEFAULT, [](gpointer data) -> gboolean {
        auto& reload = *static_cast<Reload*>(data);
        if (auto view = adopt_gref(WEBKIT_WEB_VIEW(g_weak_ref_get(&reload.view))))
            webkit_web_view_load_uri(view.get(), reload.uri.c_str());
        return G_SOURCE_REMOVE; }, reload, [](gpointer data) {
        auto* reload = static_cast<Reload*>(data);
        g_weak_ref_clear(&reload->view);
        delete reload; });
}

// lib/web-extensions beside the program's bin folder, as the build lays it out.
std::string default_web_extensions_dir()
{
    GCharPtr program(g_file_read_link("/proc/self/exe", nullptr));
    if (!program)
        return {};
    GCharPtr bin(g_path_get_dirname(program.get()));
    GCharPtr prefix(g_path_get_dirname(bin.get()));
    return std::string(prefix.get()) + "/lib/web-extensions";
}

} // namespace

Result<ApplicationBuilder> ApplicationBuilder::create()
{
    ApplicationBuilder builder;
    builder.m_web_extensions_dir = default_web_extensions_dir();
    builder.m_invoke_key = QUILL_TRY(draw_z85_secret("invoke key"));
    return builder;
}

Result<void> ApplicationBuilder::set_core_plugin(Plugin plugin)
{
    if (std::ranges::find(core_plugin_names, plugin.name) == std::end(core_plugin_names))
        return make_error("`" + plugin.name + "` is not a core plugin");
    std::erase_if(m_core_plugins, [&](Plugin const& existing) { return existing.name == plugin.name; });
    m_core_plugins.push_back(std::move(plugin));
    return {};
}

Result<std::unique_ptr<Application>> ApplicationBuilder::build(ShellContext context) &&
{
    // 1. The application's manager.
    std::unique_ptr<Application> app(new Application);
    app->m_context = std::move(context);
    app->m_invoke_key = std::move(m_invoke_key);
    app->m_bootstrap_scripts = std::move(m_bootstrap_scripts);
    app->m_invoke_handler = std::move(m_invoke_handler);
    app->m_window_created_hooks = std::move(m_window_created_hooks);
    app->m_web_extensions_dir = std::move(m_web_extensions_dir);
    app->m_data_dir = !m_data_dir.empty() ? m_data_dir : std::string(g_get_user_data_dir()) + "/" + app->m_context.identifier;

    // 2. No fixed web-view runtime is configured; the environment only says how WebKit paints and
    // allocates.
    choose_painting();
    use_system_allocator();

    // 3. The event loop, on this (the main) thread. Without a display there is no window to make.
    if (!gtk_init_check(nullptr, nullptr)) {
        char const* display = g_getenv("DISPLAY");
        fatal(std::string("Failed to setup app: cannot open display") + (display ? std::string(" \"") + display + "\"" : std::string()));
    }
    app->m_loop.reset(g_main_loop_new(nullptr, FALSE));

    // 4. The core plug-ins, each set up as it is added.
    for (char const* name : core_plugin_names) {
        auto given = std::ranges::find(m_core_plugins, std::string_view(name), &Plugin::name);
        Plugin plugin = given != m_core_plugins.end() ? std::move(*given) : Plugin { name, {}, {}, {}, {} };
        app->m_plugins.push_back(std::move(plugin));
        QUILL_TRY(set_up(app->m_plugins.back(), *app));
    }

    // 5. The managed values.
    app->manage(std::make_shared<CommandLineArguments>(CommandLineArguments { read_command_line() }));
    app->manage(std::make_shared<ScopeRecord>());
    for (auto& [type, value] : m_managed)
        app->manage_erased(type, std::move(value));

    // 6. The channel plug-in.
    if (m_channel_plugin) {
        app->m_plugins.push_back(std::move(*m_channel_plugin));
        QUILL_TRY(set_up(app->m_plugins.back(), *app));
    }

    // 7. The registered plug-ins, in store order; the first failure ends the build.
    auto first_registered = app->m_plugins.size();
    for (auto& plugin : m_store.plugins())
        app->m_plugins.push_back(std::move(plugin));
    for (auto index = first_registered; index < app->m_plugins.size(); ++index)
        QUILL_TRY(set_up(app->m_plugins[index], *app));

    return app;
}

Application::~Application() = default;

Plugin const* Application::find_plugin(std::string_view name) const
{
    auto it = std::ranges::find(m_plugins, name, &Plugin::name);
    return it == m_plugins.end() ? nullptr : &*it;
}

GtkWindow* Application::main_window() const
{
    for (auto const& window : m_windows) {
        if (window->labels.window == "main")
            return GTK_WINDOW(window->window);
    }
    return nullptr;
}

WebKitWebView* Application::main_webview() const
{
    for (auto const& window : m_windows) {
        if (window->labels.window == "main")
            return window->webview;
    }
    return nullptr;
}

Application::ViewLabels const* Application::labels_of(WebKitWebView* webview) const
{
    for (auto const& window : m_windows) {
        if (window->webview == webview)
            return &window->labels;
    }
    return nullptr;
}

WebKitWebView* Application::webview_with_page_id(std::uint64_t page) const
{
    for (auto const& window : m_windows) {
        if (webkit_web_view_get_page_id(window->webview) == page)
            return window->webview;
    }
    return nullptr;
}

void Application::manage_erased(std::type_index type, std::shared_ptr<void> value)
{
    m_state[type] = std::move(value);
}

std::shared_ptr<void> Application::state_erased(std::type_index type) const
{
    auto it = m_state.find(type);
    return it == m_state.end() ? nullptr : it->second;
}

void Application::dispatch(InvokeRequest request, std::shared_ptr<Responder> responder)
{
    if (!m_invoke_handler) {
        responder->reject("this build has no command handler installed; `" + request.command + "` was not run");
        return;
    }
    // A command that throws fails its own call; nothing unwinds into the event loop.
    try {
        m_invoke_handler(std::move(request), responder);
    } catch (std::exception const& error) {
        std::fprintf(stderr, "a command failed: %s\n", error.what());
        responder->reject(std::string("the command failed: ") + error.what());
    } catch (...) {
        std::fprintf(stderr, "a command failed\n");
        responder->reject("the command failed");
    }
}

void Application::emit(AppEvent const& event)
{
    for (auto const& plugin : m_plugins) {
        if (plugin.event_hook)
            plugin.event_hook(*this, event);
    }
}

void Application::exit(int code)
{
    if (m_exiting)
        return;
    m_exiting = true;
    m_exit_code = code;
    // The process ends without destroying the pipe; its socket must not outlive it.
    if (m_pipe)
        m_pipe->remove_socket();
    emit(AppEvent { AppEvent::Kind::Exit, code, {} });
    g_main_loop_quit(m_loop.get());
}

int Application::run()
{
    // The loop reports that it is ready with its first idle turn; the windows are made then.
    g_idle_add_full(G_PRIORITY_HIGH, [](gpointer data) -> gboolean {
        auto& app = *static_cast<Application*>(data);
        auto created = app.create_windows();
        if (created.is_error())
            fatal("Failed to setup app: " + created.error().message);
        return G_SOURCE_REMOVE; }, this, nullptr);
    g_main_loop_run(m_loop.get());
    return m_exit_code;
}

Result<void> Application::create_windows()
{
    if (g_mkdir_with_parents(m_data_dir.c_str(), 0700) != 0)
        return make_error("could not create the data folder " + m_data_dir + ": " + os_error_text(errno));
    auto cache_dir = std::string(g_get_user_cache_dir()) + "/" + m_context.identifier;
    auto manager = adopt_gref(webkit_website_data_manager_new("base-data-directory", m_data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr));
    m_web_context = adopt_gref(webkit_web_context_new_with_website_data_manager(manager.get()));
    if (!m_web_context)
        return make_error("could not create the web context");
    register_asset_scheme(m_web_context.get(), m_context.assets);
    register_ipc_scheme(m_web_context.get(), *this);
    m_pipe = start_pipe_transport(m_web_context.get(), *this, m_web_extensions_dir);
    for (auto const& config : m_context.windows) {
        if (config.create)
            QUILL_TRY(create_window(config));
    }
    return {};
}

Result<void> Application::create_window(WindowConfig const& config)
{
    auto owned = std::make_unique<MainWindow>();
    auto* window = owned.get();
    window->app = this;
    window->labels = { config.label, config.label };

    window->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    if (!window->window)
        return make_error("could not create the window `" + config.label + "`");
    auto* gtk_window = GTK_WINDOW(window->window);
    gtk_window_set_title(gtk_window, config.title.c_str());
    gtk_window_set_default_size(gtk_window, config.width, config.height);
    gtk_window_set_resizable(gtk_window, config.resizable);
    gtk_window_set_deletable(gtk_window, config.closable);
    gtk_window_set_decorated(gtk_window, config.decorations);
    gtk_window_set_keep_above(gtk_window, config.always_on_top);
    if (config.center)
        gtk_window_set_position(gtk_window, GTK_WIN_POS_CENTER);
    auto const& icon = m_context.window_icon;
    if (!icon.rgba.empty() && icon.rgba.size() == std::size_t(icon.width) * icon.height * 4) {
        // A view of the stored pixels, not a copy.
        auto pixbuf = adopt_gref(gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, int(icon.width), int(icon.height), int(icon.width * 4), nullptr, nullptr));
        gtk_window_set_icon(gtk_window, pixbuf.get());
    }

    auto content = adopt_gref(webkit_user_content_manager_new());
    // Only the app's own top-frame pages get the transport: no other origin and no frame ever sees
    // it or the invoke key. Without it, the host page API in any other frame reaches nothing.
    auto patterns = user_script_patterns(page_origins());
    std::vector<char const*> allow_list;
    for (auto const& pattern : patterns)
        allow_list.push_back(pattern.c_str());
    allow_list.push_back(nullptr);
    auto add_script = [&](WebKitUserScript* script) {
        GUniquePtr<WebKitUserScript> owned(script);
        webkit_user_content_manager_add_script(content.get(), owned.get());
    };
    for (auto const& [source, world] : m_bootstrap_scripts) {
        if (world == ApplicationBuilder::ScriptWorld::Transport)
            add_script(webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, transport_world_name, allow_list.data(), nullptr));
        else
            add_script(webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    }
    for (auto const& plugin : m_plugins) {
        if (!plugin.init_script.empty())
            add_script(webkit_user_script_new(plugin.init_script.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    }

    auto* webview_widget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_web_context.get(), "user-content-manager", content.get(), nullptr));
    if (!webview_widget) {
        gtk_widget_destroy(window->window);
        return make_error("could not create the web view of `" + config.label + "`");
    }
    window->webview = WEBKIT_WEB_VIEW(webview_widget);
    attach_message_handler(content.get(), window->webview, *this);
    if (config.devtools.value_or(false))
        webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(window->webview), TRUE);
    gtk_container_add(GTK_CONTAINER(window->window), webview_widget);
    if (config.drag_drop_enabled) {
        g_signal_connect(webview_widget, "drag-data-received", G_CALLBACK(drag_data_received), window);
        g_signal_connect(webview_widget, "drag-drop", G_CALLBACK(drag_drop), window);
    }
    // The index document is the origin's root: the page's router then sees the path "/".
    auto page = page_origins().start + "/" + (config.url == "index.html" ? std::string() : config.url);
    keep_on_app_origin(window->webview, page);
    g_signal_connect(webview_widget, "web-process-terminated", G_CALLBACK(web_process_terminated), window);
    g_signal_connect(webview_widget, "load-changed", G_CALLBACK(load_changed), window);
    window->start_uri = page;

    g_signal_connect(window->window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
        auto* window = static_cast<MainWindow*>(data);
        window->app->window_destroyed(window); }), window);

    m_windows.push_back(std::move(owned));
    for (auto const& hook : m_window_created_hooks)
        hook(*this, gtk_window, window->webview);

    webkit_web_view_load_uri(window->webview, page.c_str());
    if (config.maximized)
        gtk_window_maximize(gtk_window);
    if (config.fullscreen)
        gtk_window_fullscreen(gtk_window);
    if (config.visible) {
        gtk_widget_show_all(window->window);
        if (config.focus)
            gtk_window_present(gtk_window);
    }
    return {};
}

void Application::window_destroyed(MainWindow* window)
{
    std::erase_if(m_windows, [&](auto const& owned) { return owned.get() == window; });
    if (m_windows.empty())
        exit(0);
}

} // namespace quill::shell

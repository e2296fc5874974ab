#include "AppWindow.h"

#include "calls/MessageHandler.h"
#include "platform/AppOrigin.h"
#include "platform/GRefPtr.h"
#include "platform/GUniquePtrWebKit.h"
#include "platform/NavigationPolicy.h"

#include <algorithm>
#include <cstdio>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

// The application's windows: making them, their drops, their page's ends and crash reloads.
namespace quill::shell {

namespace {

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
    auto& window = *static_cast<AppWindow*>(user_data);
    auto paths = window.drops.data_received(context, dropped_paths(data));
    if (!paths.empty())
        window.app->emit(AppEvent { AppEvent::Kind::DragDrop, 0, std::move(paths) });
}

gboolean drag_drop(GtkWidget*, GdkDragContext* context, int, int, guint, gpointer user_data)
{
    auto& window = *static_cast<AppWindow*>(user_data);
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
bool crashes_too_often(AppWindow& window)
{
    auto now = g_get_monotonic_time();
    std::erase_if(window.recent_crashes, [&](gint64 time) { return now - time > crash_window_us; });
    window.recent_crashes.push_back(now);
    return window.recent_crashes.size() >= crash_limit;
}

// The children that a page started can be stopped only by that page: once it is gone, they are
// ended (the plug-ins' hooks) rather than left to stream into a page that has no record of them.
void page_ended(AppWindow& window)
{
    window.has_page = false;
    window.app->emit(AppEvent { AppEvent::Kind::PageEnded, 0, {} });
}

// A new app page (a reload, or the load after a dead web process) replaces the window's last one.
void load_changed(WebKitWebView* webview, WebKitLoadEvent event, gpointer user_data)
{
    auto& window = *static_cast<AppWindow*>(user_data);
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
    auto& window = *static_cast<AppWindow*>(user_data);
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

} // namespace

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

Result<void> Application::create_window(WindowConfig const& config)
{
    auto owned = std::make_unique<AppWindow>();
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
        auto* window = static_cast<AppWindow*>(data);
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

void Application::window_destroyed(AppWindow* window)
{
    std::erase_if(m_windows, [&](auto const& owned) { return owned.get() == window; });
    if (m_windows.empty())
        exit(0);
}

} // namespace quill::shell

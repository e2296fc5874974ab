/*
 * Builds and runs the application. The start-up routine fills an ApplicationBuilder, whose
 * create() draws the invoke key and the default extension folder. build() then moves the builder's
 * parts into an Application, initializes GTK, sets up the plug-ins in core, channel, then store
 * order, and places the managed values in a map that holds one value per type. run() queues window
 * creation for the loop's first idle turn and blocks until exit(), which runs every plug-in's
 * event hook and quits the loop. Calls arrive through dispatch, where a throwing handler becomes a
 * rejection.
 */
#include "Application.h"

#include "AppWindow.h"
#include "calls/IpcScheme.h"
#include "calls/PipeTransport.h"
#include "calls/Z85.h"
#include "platform/Allocator.h"
#include "platform/CatchAll.h"
#include "platform/AssetScheme.h"
#include "platform/Fatal.h"
#include "platform/GRefPtr.h"
#include "platform/Painting.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <fstream>
#include <gtk/gtk.h>
#include <iterator>
#include <webkit2/webkit2.h>

namespace quill::shell {

namespace {

// Each argument in the file ends with a NUL, so "a\0bc\0" gives {"a", "bc"}; a last piece without
// a NUL is kept too, and an unreadable file gives an empty list.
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
        // Steps past the NUL; after the last piece this passes the size and ends the loop.
        start = end + 1;
    }
    return values;
}

// A plug-in without a setup step succeeds; a failing setup's message gets the plug-in's name in
// front.
Result<void> set_up(Plugin const& plugin, App& app)
{
    if (!plugin.setup)
        return {};
    auto result = plugin.setup(app);
    if (result.is_error())
        return make_error("failed to set up plugin `" + plugin.name + "`: " + result.error().message);
    return {};
}

// lib/web-extensions beside the program's bin folder, as the build lays it out.
std::string default_web_extensions_dir()
{
    // If the link can't be read, the folder is empty; otherwise /opt/q/bin/quill gives
    // /opt/q/lib/web-extensions.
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
    // QUILL_TRY returns the error at once, so create() fails when no key can be drawn.
    builder.m_invoke_key = QUILL_TRY(draw_z85_secret("invoke key"));
    return builder;
}

Result<void> ApplicationBuilder::set_core_plugin(Plugin plugin)
{
    // Only names in core_plugin_names are accepted.
    if (std::ranges::find(core_plugin_names, plugin.name) == std::end(core_plugin_names))
        return make_error("`" + plugin.name + "` is not a core plugin");
    // Dropping an earlier plug-in of the same name makes the last call win.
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
    // With no folder set, a user data folder of ~/.local/share and the identifier "com.x" give
    // ~/.local/share/com.x.
    app->m_data_dir = !m_data_dir.empty() ? m_data_dir : std::string(g_get_user_data_dir()) + "/" + app->m_context.identifier;

    // 2. No fixed web-view runtime is configured; the environment only says how WebKit paints and
    // allocates.
    choose_painting();
    use_system_allocator();

    // 3. The event loop, on this (the main) thread. Without a display there is no window to make.
    if (!gtk_init_check(nullptr, nullptr)) {
        char const* display = g_getenv("DISPLAY");
        // The message names the DISPLAY value in quotes when it is set.
        fatal(std::string("Failed to setup app: cannot open display") + (display ? std::string(" \"") + display + "\"" : std::string()));
    }
    app->m_loop.reset(g_main_loop_new(nullptr, FALSE));

    // 4. The core plug-ins, each set up as it is added.
    for (char const* name : core_plugin_names) {
        auto given = std::ranges::find(m_core_plugins, std::string_view(name), &Plugin::name);
        // A core plug-in that was not given is added with only its name.
        Plugin plugin = given != m_core_plugins.end() ? std::move(*given) : Plugin { name, {}, {}, {}, {} };
        app->m_plugins.push_back(std::move(plugin));
        // Each plug-in is already in m_plugins when its setup runs, so during setup find_plugin
        // finds it and every earlier one, but no later one.
        QUILL_TRY(set_up(app->m_plugins.back(), *app));
    }

    // 5. The managed values.
    app->manage(std::make_shared<CommandLineArguments>(CommandLineArguments { read_command_line() }));
    app->manage(std::make_shared<ScopeRecord>());
    // manage_erased overwrites by type, so a builder value of the same type as the shell's own, or
    // as an earlier one, replaces it.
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
    // Unlike the core plug-ins, all store plug-ins are added before any of them is set up, so each
    // setup can also find the later ones.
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
        // The rejection names the command, so the page learns which call was refused.
        responder->reject("this build has no command handler installed; `" + request.command + "` was not run");
        return;
    }
    // A command that throws fails its own call; nothing unwinds into the event loop.
    catch_all([&] { m_invoke_handler(std::move(request), responder); }, [&](char const* why) {
        report_failure("a command failed", why);
        // why may be null, in which case the generic message is used.
        responder->reject(why ? std::string("the command failed: ") + why : std::string("the command failed"));
    });
}

void Application::emit(AppEvent const& event)
{
    // Hooks run in m_plugins order: core, channel, then store.
    for (auto const& plugin : m_plugins) {
        if (plugin.event_hook)
            plugin.event_hook(*this, event);
    }
}

void Application::exit(int code)
{
    // Repeated calls, such as the exit(0) after the last window is destroyed, keep the first code
    // and send only one Exit event.
    if (m_exiting)
        return;
    m_exiting = true;
    m_exit_code = code;
    // The process ends without destroying the pipe; its socket must not outlive it.
    if (m_pipe)
        m_pipe->remove_socket();
    emit(AppEvent { AppEvent::Kind::Exit, code, {} });
    // Quitting makes g_main_loop_run in run() return, which then returns m_exit_code.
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
    // An existing folder is not an error for g_mkdir_with_parents.
    if (g_mkdir_with_parents(m_data_dir.c_str(), 0700) != 0)
        return make_error("could not create the data folder " + m_data_dir + ": " + os_error_text(errno));
    auto cache_dir = std::string(g_get_user_cache_dir()) + "/" + m_context.identifier;
    auto manager = adopt_gref(webkit_website_data_manager_new("base-data-directory", m_data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr));
    m_web_context = adopt_gref(webkit_web_context_new_with_website_data_manager(manager.get()));
    if (!m_web_context)
        return make_error("could not create the web context");
    // The schemes and the pipe are registered on the context before any web view is made from it.
    register_asset_scheme(m_web_context.get(), m_context.assets);
    register_ipc_scheme(m_web_context.get(), *this);
    m_pipe = start_pipe_transport(m_web_context.get(), *this, m_web_extensions_dir);
    // Windows are made in config order, and only those marked create; the first failure stops the
    // rest, and the windows already made stay.
    for (auto const& config : m_context.windows) {
        if (config.create)
            QUILL_TRY(create_window(config));
    }
    return {};
}

} // namespace quill::shell

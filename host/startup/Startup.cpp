#include "Startup.h"

#include "bridge/Bridge.h"
#include "platform/AppOrigin.h"
#include "platform/CatchAll.h"
#include "platform/Fatal.h"
#include "platform/FatalSignals.h"
#include "plugins/credentials/CredentialsPlugin.h"
#include "plugins/dialog/DialogPlugin.h"
#include "plugins/fs/FsPlugin.h"
#include "plugins/opener/OpenerPlugin.h"
#include "plugins/os/OsPlugin.h"
#include "plugins/path/PathPlugin.h"
#include "plugins/shell/ShellPlugin.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <csignal>
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <pthread.h>
#include <X11/Xlib.h>

namespace quill::startup {

namespace {

void register_plugin(shell::ApplicationBuilder& builder, Result<shell::Plugin> plugin)
{
    if (plugin.is_error())
        shell::fatal("valid plugin: " + plugin.error().message);
    builder.register_plugin(plugin.release_value());
}

void register_plugins(shell::ApplicationBuilder& builder)
{
    register_plugin(builder, plugins::make_os_plugin());
    register_plugin(builder, plugins::make_shell_plugin());
    register_plugin(builder, plugins::make_dialog_plugin());
    register_plugin(builder, plugins::make_fs_plugin());
    register_plugin(builder, plugins::make_opener_plugin());
    register_plugin(builder, plugins::make_credentials_plugin());
}

struct ContextJob {
    std::function<Result<context::Context>()> const* builder;
    std::optional<Result<context::Context>> result;
};

void* build_context_on_thread(void* data)
{
    pthread_setname_np(pthread_self(), context_thread_name);
    auto& job = *static_cast<ContextJob*>(data);
    // Nothing may escape the thread's top: a builder that throws fails like one that reports.
    shell::catch_all([&] { job.result = (*job.builder)(); }, [&](char const* why) {
        job.result = make_error(why ? why : "the context builder threw an unknown exception");
    });
    if (job.result->is_error()) {
        // The thread's own failure report; the main thread adds the fixed line.
        std::fprintf(stderr, "thread '%s' failed: %s\n", context_thread_name, job.result->error().message.c_str());
        std::fflush(stderr);
    }
    return nullptr;
}

// The running application, for the ways out that don't go through its window.
shell::Application* running_app = nullptr;

// A terminal's signals and a logout end the program the way closing its window does: the exit
// hook stops every child, then the process ends with 128 + the signal number.
void end_on_signals()
{
    for (int signal_number : { SIGTERM, SIGHUP, SIGINT }) {
        g_unix_signal_add(signal_number, [](gpointer data) -> gboolean {
            if (running_app)
                running_app->exit(128 + GPOINTER_TO_INT(data));
            return G_SOURCE_REMOVE;
        }, GINT_TO_POINTER(signal_number));
    }
}

// Xlib ends the process when this returns, and nothing can be drawn any more: the exit hook runs
// here, then the process ends.
int on_display_lost(Display*)
{
    std::fprintf(stderr, "the connection to the display was lost\n");
    if (running_app)
        running_app->exit(1);
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(1);
}

void end_on_display_loss()
{
    if (auto* display = gdk_display_get_default(); display && GDK_IS_X11_DISPLAY(display))
        XSetIOErrorHandler(on_display_lost);
}

} // namespace

context::Context create_context(std::function<Result<context::Context>()> const& builder)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    int error = pthread_attr_setstacksize(&attributes, context_thread_stack_size);
    pthread_t thread {};
    ContextJob job { &builder, std::nullopt };
    if (error == 0)
        error = pthread_create(&thread, &attributes, build_context_on_thread, &job);
    pthread_attr_destroy(&attributes);
    if (error != 0)
        shell::fatal("unable to create thread with 8MiB stack: " + os_error_text(error));
    pthread_join(thread, nullptr);
    if (!job.result || job.result->is_error())
        shell::fatal(context_failure_line);
    return job.result->release_value();
}

std::vector<std::string> registered_plugin_names()
{
    auto builder = shell::ApplicationBuilder::create();
    if (builder.is_error())
        return {};
    register_plugins(builder.value());
    std::vector<std::string> names;
    for (auto const& plugin : builder.value().plugins().plugins())
        names.push_back(plugin.name);
    return names;
}

void start(Options options)
{
    shell::install_fatal_signal_handlers();
    auto created = shell::ApplicationBuilder::create();
    if (created.is_error())
        shell::fatal("error while running the application: " + created.error().message);
    auto builder = created.release_value();
    register_plugins(builder);

    // Lives until the process ends; the shell borrows from it.
    static std::optional<context::Context> context;
    context = create_context(make_application_context);
    // A shipped build keeps to the app's origin whatever the configuration's development URL says.
    if (auto origins = shell::use_page_origins(context->config.build.dev_url.get()); origins.is_error())
        shell::fatal("error while running the application: " + origins.error().message);
    bridge::install(builder, context->authority);

    auto path = plugins::make_path_plugin();
    if (path.is_error())
        shell::fatal("valid plugin: " + path.error().message);
    if (auto set = builder.set_core_plugin(path.release_value()); set.is_error())
        shell::fatal("error while running the application: " + set.error().message);

    if (!options.data_dir.empty())
        builder.set_data_dir(options.data_dir);
    for (auto& hook : options.window_created)
        builder.on_window_created(std::move(hook));
    for (auto& hook : options.before_build)
        hook(builder);

    shell::ShellContext shell_context;
    shell_context.assets = context->assets.get();
    for (auto const& window : context->config.app.windows)
        shell_context.windows.push_back(context::to_window_config(window));
    shell_context.window_icon = context->default_window_icon;
    shell_context.identifier = std::string(context->config.identifier);

    auto app = std::move(builder).build(std::move(shell_context));
    if (app.is_error())
        shell::fatal("error while running the application: " + app.error().message);
    running_app = app.value().get();
    end_on_signals();
    end_on_display_loss();
    int code = app.value()->run();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

} // namespace quill::startup

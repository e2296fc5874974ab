#pragma once

#include "calls/App.h"
#include "platform/AssetProvider.h"
#include "calls/CallReceiver.h"
#include "platform/GRefPtr.h"
#include "platform/GUniquePtr.h"
#include "calls/Ipc.h"
#include "calls/Plugin.h"
#include "calls/PluginStore.h"
#include "platform/Result.h"
#include "platform/WindowConfig.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

typedef struct _WebKitWebContext WebKitWebContext;

namespace quill::shell {

// The parts of the application context the shell uses; all of it outlives the application.
struct ShellContext {
    AssetProvider const* assets { nullptr };
    std::vector<WindowConfig> windows;
    IconView window_icon;
    std::string identifier; // names the folder of the web view's persistent data
};

// The process's command line, collected once by the build. Nothing here reads it: the program takes
// no options, and this value is kept only as the first of the managed values.
struct CommandLineArguments {
    std::vector<std::string> values;
};

// The scope record the build places, empty and read by nothing: the plug-ins that keep scopes (fs,
// shell) manage their own.
struct ScopeRecord {
};

// The core plug-ins, in the order the build adds them. They hold no commands unless replaced; here
// only "path" is, so a granted key of the other seven is answered "Command ... not found".
inline constexpr char const* core_plugin_names[] = { "path", "event", "window", "webview", "app", "resources", "image", "menu" };

class Application;

using WindowCreatedHook = std::function<void(Application&, GtkWindow*, WebKitWebView*)>;

// Filled by the start-up routine on the main thread, then consumed by build().
class ApplicationBuilder {
public:
    // Draws this run's invoke key.
    static Result<ApplicationBuilder> create();

    std::string const& invoke_key() const { return m_invoke_key; }

    // Scripts that run before the plug-ins' scripts and the page's own: in the page's own world
    // (every page), or in the transport's world, which no page script can see into (only the
    // top frame of pages of the app's origin).
    enum class ScriptWorld { Page, Transport };
    void add_bootstrap_script(std::string script, ScriptWorld world = ScriptWorld::Page) { m_bootstrap_scripts.push_back({ std::move(script), world }); }
    // Replaces a plug-in of the same name, appending this one at the end.
    void register_plugin(Plugin plugin) { m_store.add(std::move(plugin)); }
    PluginStore const& plugins() const { return m_store; }

    // Gives a core plug-in (one of core_plugin_names) its commands.
    Result<void> set_core_plugin(Plugin plugin);
    // The plug-in that serves the bridge's channel-data fetch; added after the core plug-ins.
    void set_channel_plugin(Plugin plugin) { m_channel_plugin = std::move(plugin); }
    // Every call that reaches the host goes here. Without one, calls fail with a clear error.
    void set_invoke_handler(InvokeHandler handler) { m_invoke_handler = std::move(handler); }

    // A managed value placed after the shell's own (arguments, scope record), in call order.
    template<typename T>
    void manage(std::shared_ptr<T> value)
    {
        m_managed.push_back({ typeid(T), std::move(value) });
    }

    // The folder of the web-process extension that carries the call pipe; default: lib/web-extensions
    // beside the program's bin folder. Empty: no pipe, and the page uses the message handler.
    void set_web_extensions_dir(std::string path) { m_web_extensions_dir = std::move(path); }
    InvokeHandler const& invoke_handler() const { return m_invoke_handler; }

    // Where the web view keeps its persistent data; default: the user data folder + identifier.
    void set_data_dir(std::string path) { m_data_dir = std::move(path); }
    // Called once the main window and its web view exist, before the first page loads.
    void on_window_created(WindowCreatedHook hook) { m_window_created_hooks.push_back(std::move(hook)); }

    // The shell's build steps, in order; the first failing plug-in setup ends it.
    Result<std::unique_ptr<Application>> build(ShellContext context) &&;

private:
    friend class Application;
    ApplicationBuilder() = default;

    std::string m_invoke_key;
    std::vector<std::pair<std::string, ScriptWorld>> m_bootstrap_scripts;
    PluginStore m_store;
    std::vector<Plugin> m_core_plugins;
    std::optional<Plugin> m_channel_plugin;
    InvokeHandler m_invoke_handler;
    std::vector<std::pair<std::type_index, std::shared_ptr<void>>> m_managed;
    std::string m_data_dir;
    std::string m_web_extensions_dir;
    std::vector<WindowCreatedHook> m_window_created_hooks;
};

struct AppWindow;
class PipeServer;

// The running application. Lives on the main thread; plug-ins see it as App.
class Application final : public App, public CallReceiver {
public:
    ~Application() override;

    Plugin const* find_plugin(std::string_view name) const override;
    std::string const& invoke_key() const override { return m_invoke_key; }
    GtkWindow* main_window() const override;
    WebKitWebView* main_webview() const override;
    std::string const& data_dir() const override { return m_data_dir; }

    ShellContext const& context() const { return m_context; }

    // Runs the event loop on the calling thread until exit(); returns the exit code.
    int run();
    // Hands the exit to every plug-in's event hook, then ends the event loop with that code.
    void exit(int code);
    // Hands an event to every plug-in's event hook, in plug-in order.
    void emit(AppEvent const& event);

    void dispatch(InvokeRequest request, std::shared_ptr<Responder> responder) override;
    ViewLabels const* labels_of(WebKitWebView*) const override;
    WebKitWebView* webview_with_page_id(std::uint64_t) const override;

protected:
    void manage_erased(std::type_index, std::shared_ptr<void>) override;
    std::shared_ptr<void> state_erased(std::type_index) const override;

private:
    friend class ApplicationBuilder;
    Application() = default;

    Result<void> create_windows();
    Result<void> create_window(WindowConfig const&);
    void window_destroyed(AppWindow*);

    ShellContext m_context;
    std::string m_invoke_key;
    std::vector<std::pair<std::string, ApplicationBuilder::ScriptWorld>> m_bootstrap_scripts;
    std::vector<Plugin> m_plugins; // core, channel, then the store's, in that order
    InvokeHandler m_invoke_handler;
    std::map<std::type_index, std::shared_ptr<void>> m_state;
    std::string m_data_dir;
    std::vector<WindowCreatedHook> m_window_created_hooks;
    std::vector<std::unique_ptr<AppWindow>> m_windows;
    GUniquePtr<GMainLoop> m_loop;
    GRefPtr<WebKitWebContext> m_web_context;
    std::string m_web_extensions_dir;
    std::unique_ptr<PipeServer> m_pipe;
    int m_exit_code { 0 };
    bool m_exiting { false };
    std::optional<Error> m_fatal;
};

} // namespace quill::shell

#pragma once

#include "platform/Result.h"

#include <functional>
#include <string>
#include <vector>

namespace quill::shell {

class App;
class Invocation;

enum class CommandOutcome {
    Handled,        // the command took the call and will answer through its responder
    UnknownCommand, // the plug-in has no such command; the bridge answers "Command <name> not found"
};

struct AppEvent {
    enum class Kind {
        Exit,     // the last window closed; the process ends after the hooks ran
        DragDrop, // items were dropped onto the main window
        PageEnded, // the main window's page is gone: its web process died, or a new page replaced it
    };
    Kind kind;
    int exit_code { 0 };
    std::vector<std::string> paths; // DragDrop: the dropped items, absolute paths
};

using CommandHandler = std::function<CommandOutcome(Invocation&)>;
using SetupStep = std::function<Result<void>(App&)>;
using EventHook = std::function<void(App&, AppEvent const&)>;

// One unit of host functionality, reached by the page as "plugin:<name>|<command>".
struct Plugin {
    std::string name;
    std::string init_script; // empty: none; runs in every page before the page's own scripts
    CommandHandler command_handler;
    SetupStep setup;
    EventHook event_hook;
};

// Reserved plug-in names: the shell's own and "core".
inline constexpr char const* shell_name = "quill";

class PluginBuilder {
public:
    explicit PluginBuilder(std::string name);

    PluginBuilder& init_script(std::string script);
    PluginBuilder& command_handler(CommandHandler handler);
    PluginBuilder& setup(SetupStep step);
    PluginBuilder& event_hook(EventHook hook);

    // Refuses a reserved name.
    Result<Plugin> finish();

private:
    Plugin m_plugin;
};

} // namespace quill::shell

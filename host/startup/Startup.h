#pragma once

#include "app/Application.h"
#include "context/Context.h"
#include "platform/Result.h"

#include <functional>
#include <string>
#include <vector>

namespace quill::startup {

// What a test harness may change about a start; the program itself passes nothing.
struct Options {
    // Folder of the web view's persistent data; empty: the user data folder + identifier.
    std::string data_dir;
    // Called with the builder after every plug-in is registered, just before the build.
    std::vector<std::function<void(shell::ApplicationBuilder&)>> before_build;
    // Called once the main window and its web view exist, before the first page loads.
    std::vector<shell::WindowCreatedHook> window_created;
};

// The context builder the program is linked with: the compiled one, or a test's variant.
Result<context::Context> make_application_context();

// The name of the thread that builds the application context (the kernel keeps 15 characters).
inline constexpr char const* context_thread_name = "quill-context";
// A fixed stack, not the system's default (which `ulimit -s` changes), so the builder runs alike
// wherever the program starts.
inline constexpr std::size_t context_thread_stack_size = 8 * 1024 * 1024;
inline constexpr char const* context_failure_line = "the generated application context failed during its creation";

// Runs the builder once on the context-creation thread (its name, an explicit 8 MiB stack) and
// joins it at once. A failing builder: its report, the context failure line, exit 101.
context::Context create_context(std::function<Result<context::Context>()> const& builder);

// The plug-ins in registration order, as the start-up routine registers them.
std::vector<std::string> registered_plugin_names();

// The start-up routine: registers the plug-ins, builds the context on its own thread, builds and
// runs the application. Ends the process: with the exit code, or 101 after a fatal failure.
[[noreturn]] void start(Options options = {});

} // namespace quill::startup

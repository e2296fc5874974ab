// Feeds what a page can send into the host's parsing, admission and argument conversion.
//
// An input is text: its first line names the entry point, the next lines its fields, and the
// last field takes the rest of the input (see seeds/ for real calls):
//   ipc        path, then the Origin, Quill-Callback, Quill-Error and Quill-Invoke-Key headers
//              ("-" for a header not sent), then the body: a POST to the IPC scheme
//   message    the text posted to the script message handler
//   call       command key, invoke key, body: a call as a transport hands it on
//   pipe       bytes as the call pipe's socket gives them: frames whose texts are message texts
//
// Commands whose work would reach the desktop (start a program, show a dialog, write the
// keyring, ask the file manager) run only as far as their argument conversion; the others (path,
// exists, read_text_file, kill, the channel fetch) run as they do in the program. No window or
// web view can exist here, so the application is the test double of shell/testing and channels
// are bound to no web view.

#include "bridge/Authority.h"
#include "bridge/Bridge.h"
#include "bridge/CompiledCapabilities.h"
#include "bridge/HeldMessages.h"
#include "bridge/ShellScope.h"
#include "calls/CallParsing.h"
#include "calls/Invocation.h"
#include "calls/PipeFrames.h"
#include "calls/testing/TestDoubles.h"
#include "plugins/credentials/CredentialsPlugin.h"
#include "plugins/dialog/DialogPlugin.h"
#include "plugins/fs/FsPlugin.h"
#include "plugins/fs/FsScope.h"
#include "plugins/opener/OpenerPlugin.h"
#include "plugins/path/PathPlugin.h"
#include "plugins/shell/ShellPlugin.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <glib.h>
#include <glib/gstdio.h>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace quill;
using shell::CommandOutcome;
using shell::Invocation;

constexpr char const* invoke_key = "fuzzinvokekey0123456";

// A folder inside the file-system scope, so that scope checks also meet admitted paths. The seeds
// name it.
std::string scope_folder()
{
    return "/tmp/quill-fuzz-scope";
}

template<typename T>
void answer(Invocation& call, Result<T> const& result)
{
    if (result.is_error())
        call.responder->reject(result.error().message);
    else
        call.responder->resolve(nullptr);
}

// spawn: everything up to starting the child, the allow-list test included.
void convert_spawn(Invocation& call)
{
    // No web view can exist here to bind a channel to.
    call.make_channel = [](std::string_view reference) -> Result<std::shared_ptr<shell::Channel>> {
        return std::shared_ptr<shell::Channel>(std::make_shared<testing::NullChannel>(std::uint32_t(reference.size())));
    };
    auto channel = call.channel_arg("onEvent");
    if (channel.is_error())
        return call.responder->reject(channel.error().message);
    auto request = plugins::read_spawn_request(call);
    if (request.is_error())
        return call.responder->reject(request.error().message);
    auto command_scope = call.command_scope<bridge::ShellScopeEntry>();
    if (command_scope.is_error())
        return call.responder->reject(command_scope.error().message);
    auto global_scope = call.global_scope<bridge::ShellScopeEntry>();
    if (global_scope.is_error())
        return call.responder->reject(global_scope.error().message);
    answer(call, bridge::match_spawn_allow_list(request.value().program, request.value().sidecar, request.value().args,
                     command_scope.value().allow, global_scope.value().allow));
}

struct Host {
    testing::FakeApp app { invoke_key };
    std::shared_ptr<bridge::Bridge> bridge;

    Host()
    {
        auto held = std::make_shared<bridge::HeldMessages>();
        bridge = std::make_shared<bridge::Bridge>(std::make_shared<bridge::Authority>(bridge::compiled_capability_set()), held);

        auto channel = bridge->channel_plugin(bridge);
        set_up(channel);
        app.add(std::move(channel));
        auto path = plugins::make_path_plugin().release_value();
        app.add(std::move(path));

        auto fs = plugins::make_fs_plugin().release_value();
        set_up(fs);
        g_mkdir_with_parents((scope_folder() + "/project").c_str(), 0700);
        g_file_set_contents((scope_folder() + "/project/package.json").c_str(), "{\"name\":\"fuzz\"}", -1, nullptr);
        app.state<plugins::FsScope>()->admit_folder(scope_folder(), plugins::FsScope::Depth::Everything);
        // Reads reach only this folder, which holds one small file.
        app.add(std::move(fs));

        auto shell_plugin = plugins::make_shell_plugin().release_value();
        set_up(shell_plugin);
        app.add(shell::Plugin { "shell", {}, [real = shell_plugin.command_handler](Invocation& call) {
                                   // kill reaches only recorded children, and none are recorded here.
                                   if (call.command == "kill")
                                       return real(call);
                                   if (call.command != "spawn")
                                       return CommandOutcome::UnknownCommand;
                                   convert_spawn(call);
                                   return CommandOutcome::Handled;
                               },
            {}, {} });

        app.add(shell::Plugin { "dialog", {}, [](Invocation& call) {
                                   if (call.command != "open")
                                       return CommandOutcome::UnknownCommand;
                                   answer(call, plugins::read_open_options(call));
                                   return CommandOutcome::Handled;
                               },
            {}, {} });

        app.add(shell::Plugin { "opener", {}, [](Invocation& call) {
                                   if (call.command != "reveal_item_in_dir")
                                       return CommandOutcome::UnknownCommand;
                                   auto paths = call.string_list_arg("paths");
                                   if (paths.is_error())
                                       call.responder->reject(paths.error().message);
                                   else
                                       answer(call, plugins::group_for_reveal(paths.value()));
                                   return CommandOutcome::Handled;
                               },
            {}, {} });

        app.add(shell::Plugin { "credentials", {}, [](Invocation& call) {
                                   if (call.command == "read_token")
                                       call.responder->resolve(nullptr);
                                   else if (call.command == "write_token")
                                       answer(call, plugins::read_token_argument(call));
                                   else
                                       return CommandOutcome::UnknownCommand;
                                   return CommandOutcome::Handled;
                               },
            {}, {} });
    }

    void set_up(shell::Plugin const& plugin)
    {
        if (plugin.setup && plugin.setup(app).is_error())
            std::abort();
    }

    // A call that carries this run's key is answered exactly once; any other gets no answer.
    void handle(shell::InvokeRequest request)
    {
        request.window_label = "main";
        request.webview_label = "main";
        auto responder = std::make_shared<testing::RecordingResponder>();
        bool right_key = request.invoke_key == invoke_key;
        bridge->handle(std::move(request), responder);
        if (right_key)
            responder->wait(std::chrono::seconds(5), g_main_context_default());
        if (responder->answers() != (right_key ? 1 : 0)) {
            std::fprintf(stderr, "a call was answered %d times\n", responder->answers());
            std::abort();
        }
    }

    void handle(shell::ParsedCall parsed)
    {
        if (parsed.kind == shell::ParsedCall::Kind::Call)
            handle(std::move(parsed.request));
    }
};

Host* host;

// The next line of the input, or the rest when no line break is left.
std::string_view take_line(std::string_view& input)
{
    auto end = input.find('\n');
    auto line = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    return line;
}

void ipc_entry(std::string_view input)
{
    auto path = take_line(input);
    std::vector<std::pair<std::string, std::string>> headers;
    for (char const* name : { "Origin", "Quill-Callback", "Quill-Error", "Quill-Invoke-Key" }) {
        auto value = take_line(input);
        if (value != "-")
            headers.emplace_back(name, value);
    }
    auto header = [&](char const* name) -> char const* {
        for (auto const& [known, value] : headers) {
            if (g_ascii_strcasecmp(known.c_str(), name) == 0)
                return value.c_str();
        }
        return nullptr;
    };
    auto parsed = shell::parse_ipc_request(path, header, std::string(input), invoke_key);
    auto const* sent_key = header("Quill-Invoke-Key");
    if (parsed.kind == shell::ParsedCall::Kind::Dropped && sent_key && std::string_view(sent_key) == invoke_key) {
        std::fputs("a call with this run's key was dropped\n", stderr);
        std::abort();
    }
    host->handle(std::move(parsed));
}

void call_entry(std::string_view input)
{
    shell::InvokeRequest request;
    request.command = take_line(input);
    request.invoke_key = take_line(input);
    request.body = input;
    request.callback = 1;
    request.error = 2;
    host->handle(std::move(request));
}

void pipe_entry(std::string_view input)
{
    shell::pipe::FrameReader reader(shell::pipe::max_call_text);
    reader.append(input.data(), input.size());
    while (auto frame = reader.next())
        host->handle(shell::parse_message_text(frame->text, invoke_key));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Calls are handled on the thread that owns the default main context, as in the program.
    g_main_context_acquire(g_main_context_default());
    host = new Host;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<char const*>(data), size);
    auto entry = take_line(input);
    if (entry == "ipc")
        ipc_entry(input);
    else if (entry == "message")
        host->handle(shell::parse_message_text(input, invoke_key));
    else if (entry == "call")
        call_entry(input);
    else if (entry == "pipe")
        pipe_entry(input);
    // Work that the commands handed to the loop runs before the next input.
    while (g_main_context_iteration(nullptr, FALSE)) { }
    return 0;
}

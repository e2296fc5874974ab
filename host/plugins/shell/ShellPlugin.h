#pragma once

#include "Forwarding.h"
#include "calls/Plugin.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quill::shell {
class Invocation;
}

namespace quill::plugins {

// The "shell" plug-in: "spawn" and "kill" of allow-listed programs whose output streams to a page
// channel, and "open" of web, mail and telephone links with the desktop's default handler. Its
// setup step places the children record into the shared state; its exit hook stops every child
// (and its process group) still recorded. Commands run on the event-loop thread.
Result<shell::Plugin> make_shell_plugin();

// What "spawn" asks for, as read from its arguments before the allow-list decides.
struct SpawnRequest {
    std::string program;
    std::vector<std::string> args;
    std::optional<std::string> cwd;
    std::vector<std::pair<std::string, std::string>> env;
    bool sidecar { false };
    process::OutputEncoding encoding { process::OutputEncoding::Utf8 };
};

// Reads and checks the program, its arguments and the options; starts nothing.
Result<SpawnRequest> read_spawn_request(shell::Invocation const&);

} // namespace quill::plugins

#pragma once

#include "platform/Result.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace quill::bridge {

// One entry of the spawn allow-list, as converted from its scope value.
struct ShellScopeEntry {
    std::string name;    // the program name the page asks for (exact, case-sensitive)
    std::string command; // the program that is started
    bool any_args { false };
    bool sidecar { false };

    static Result<ShellScopeEntry> from_scope_value(nlohmann::json const&);
};

struct AllowedProgram {
    std::string command;
    std::vector<std::string> args;
};

// Matches the program against the spawn allow-list: the first entry whose name equals it decides.
// Refusal text: "program not allowed on the configured shell scope: " + program.
Result<AllowedProgram> match_spawn_allow_list(std::string const& program, bool sidecar, std::vector<std::string> const& args,
    std::vector<ShellScopeEntry> const& command_scope_allow, std::vector<ShellScopeEntry> const& global_scope_allow);

} // namespace quill::bridge

/*
 * Converts shell scope JSON values into spawn allow-list entries and decides whether a requested
 * program may be started. The entries of the command scope are searched before the global ones,
 * and the first entry whose name matches decides the request.
 */
#include "ShellScope.h"

namespace quill::bridge {

Result<ShellScopeEntry> ShellScopeEntry::from_scope_value(nlohmann::json const& value)
{
    if (!value.is_object())
        return make_error("a shell scope entry must be an object");

    // A field that is absent or not a string fails, and the error message names the field.
    auto text_field = [&](char const* key) -> Result<std::string> {
        auto it = value.find(key);
        if (it == value.end())
            return make_error(std::string("missing field `") + key + "`");
        if (!it->is_string())
            return make_error(std::string("field `") + key + "` must be a string");
        return it->get<std::string>();
    };
    // An absent or null flag reads as false, so {"name":"ls","cmd":"/bin/ls"} yields an entry with
    // no argument wildcard that is not a sidecar.
    auto flag_field = [&](char const* key) -> Result<bool> {
        auto it = value.find(key);
        if (it == value.end() || it->is_null())
            return false;
        if (!it->is_boolean())
            return make_error(std::string("field `") + key + "` must be a boolean");
        return it->get<bool>();
    };

    ShellScopeEntry entry;
    entry.name = QUILL_TRY(text_field("name"));
    entry.command = QUILL_TRY(text_field("cmd"));
    entry.any_args = QUILL_TRY(flag_field("args"));
    entry.sidecar = QUILL_TRY(flag_field("sidecar"));
    return entry;
}

Result<AllowedProgram> match_spawn_allow_list(std::string const& program, bool sidecar, std::vector<std::string> const& args,
    std::vector<ShellScopeEntry> const& command_scope_allow, std::vector<ShellScopeEntry> const& global_scope_allow)
{
    // One text for every refusal: the page is not told which rule refused.
    auto refusal = [&] { return make_error("program not allowed on the configured shell scope: " + program); };

    // No sidecar programs are configured, so such a request is refused without a search.
    if (sidecar)
        return refusal();

    ShellScopeEntry const* deciding = nullptr;
    // A command-scope entry shadows a global entry of the same name, even when the command-scope
    // entry is stricter.
    for (auto const* list : { &command_scope_allow, &global_scope_allow }) {
        for (auto const& entry : *list) {
            if (entry.name == program) {
                deciding = &entry;
                break;
            }
        }
        if (deciding)
            break;
    }
    // An entry marked as a sidecar refuses even a non-sidecar request.
    if (!deciding || deciding->sidecar)
        return refusal();
    // An entry without the argument wildcard admits the bare program only.
    if (!deciding->any_args && !args.empty())
        return refusal();
    // The entry's command is started, not the requested name, and the arguments pass through
    // unchanged.
    return AllowedProgram { deciding->command, args };
}

} // namespace quill::bridge

#include "OsPlugin.h"

#include <sys/utsname.h>

namespace quill::plugins {

namespace {

// The leading dotted numbers of the kernel release ("6.1.0" of "6.1.0-18-amd64").
std::string system_version(utsname const& names)
{
    std::string_view release = names.release;
    std::size_t end = 0;
    while (end < release.size() && ((release[end] >= '0' && release[end] <= '9') || release[end] == '.'))
        ++end;
    while (end > 0 && release[end - 1] == '.')
        --end;
    return end == 0 ? "Unknown" : std::string(release.substr(0, end));
}

} // namespace

nlohmann::json os_facts()
{
    utsname names {};
    bool known = uname(&names) == 0;
    return {
        { "eol", "\n" },
        { "os_type", "linux" },
        { "platform", "linux" },
        { "family", "unix" },
        { "version", known ? system_version(names) : "Unknown" },
        { "arch", known && names.machine[0] ? names.machine : "unknown" },
        { "exe_extension", "" },
    };
}

Result<shell::Plugin> make_os_plugin()
{
    // Frozen and defined neither writable nor configurable, so page code can't replace the facts.
    auto script = "Object.defineProperty(window, '__QUILL_OS__', { value: Object.freeze(" + os_facts().dump()
        + "), writable: false, configurable: false, enumerable: true });";
    return shell::PluginBuilder("os")
        .init_script(std::move(script))
        .command_handler([](shell::Invocation&) { return shell::CommandOutcome::UnknownCommand; })
        .finish();
}

} // namespace quill::plugins

/*
 * Answers the "path" plug-in's commands by dispatching on the command name to the pure rules in
 * PathRules, with GLib supplying the current folder and the user's folders. The handler first
 * checks the name against a fixed list and returns UnknownCommand, without answering, for any
 * other name. For a known command, run produces a value or an error, and the handler resolves or
 * rejects the responder once, in the calling thread. Argument errors from the invocation's
 * accessors reach the caller as rejections through QUILL_TRY.
 */
#include "PathPlugin.h"

#include "PathRules.h"
#include "calls/Invocation.h"
#include "platform/GUniquePtr.h"

#include <algorithm>
#include <glib.h>
#include <map>
#include <unistd.h>

namespace quill::plugins {

namespace {

using Json = nlohmann::json;

std::string current_folder()
{
    // g_get_current_dir returns newly allocated memory; it is copied into the result and then
    // freed by the unique pointer.
    return shell::GUniquePtr<char>(g_get_current_dir()).get();
}

Result<std::string> base_directory(std::string const& name)
{
    // Names other than the fixed ones handled below are looked up here; a name in neither set is
    // an error.
    static std::map<std::string, GUserDirectory> const special = {
        { "desktop", G_USER_DIRECTORY_DESKTOP },
        { "document", G_USER_DIRECTORY_DOCUMENTS },
        { "download", G_USER_DIRECTORY_DOWNLOAD },
        { "music", G_USER_DIRECTORY_MUSIC },
        { "picture", G_USER_DIRECTORY_PICTURES },
        { "public", G_USER_DIRECTORY_PUBLIC_SHARE },
        { "template", G_USER_DIRECTORY_TEMPLATES },
        { "video", G_USER_DIRECTORY_VIDEOS },
    };
    char const* folder = nullptr;
    if (name == "home")
        folder = g_get_home_dir();
    else if (name == "data")
        folder = g_get_user_data_dir();
    else if (name == "config")
        folder = g_get_user_config_dir();
    else if (name == "cache")
        folder = g_get_user_cache_dir();
    else if (name == "runtime")
        folder = g_get_user_runtime_dir();
    else if (name == "temp")
        folder = g_get_tmp_dir();
    else if (auto found = special.find(name); found != special.end())
        folder = g_get_user_special_dir(found->second);
    else
        return make_error("unknown base directory: " + name);
    // A GLib lookup can yield null, for example a special folder with no entry for this user; that
    // becomes an error naming the directory.
    if (!folder)
        return make_error("the " + name + " directory is not set for this user");
    return std::string(folder);
}

Result<Json> run(shell::Invocation& call)
{
    auto const& command = call.command;
    if (command == "join")
        return Json(path::join(QUILL_TRY(call.string_list_arg("paths"))));
    if (command == "resolve")
        return Json(path::resolve(current_folder(), QUILL_TRY(call.string_list_arg("paths"))));
    if (command == "resolve_directory") {
        // An absent or null "path" joins an empty part, so the answer is the normalised base
        // folder itself; "home" with "work/../notes" gives the home folder plus "/notes".
        auto folder = QUILL_TRY(base_directory(QUILL_TRY(call.string_arg("directory"))));
        auto sub = call.optional_arg("path");
        if (sub && !sub->is_null() && !sub->is_string())
            return call.invalid_arg("path", "expected a string");
        return Json(path::join({ folder, sub && sub->is_string() ? sub->get<std::string>() : "" }));
    }

    // Every remaining command needs a string "path". It is read before the command is checked, so
    // a basename call with no path also fails here.
    auto target = QUILL_TRY(call.string_arg("path"));
    if (command == "normalize")
        return Json(path::normalize(target));
    if (command == "is_absolute")
        return Json(path::is_absolute(target));
    if (command == "dirname")
        return Json(path::dirname(target));
    if (command == "extname")
        return Json(path::extname(target));
    // basename
    auto suffix = call.optional_arg("ext");
    // ext may be absent or null, which means no suffix; any other non-string is refused.
    if (suffix && !suffix->is_null() && !suffix->is_string())
        return call.invalid_arg("ext", "expected a string");
    if (suffix && suffix->is_string())
        return Json(path::basename(target, suffix->get<std::string>()));
    return Json(path::basename(target));
}

} // namespace

Result<shell::Plugin> make_path_plugin()
{
    return shell::PluginBuilder("path")
        .command_handler([](shell::Invocation& call) {
            // Names not in this list are left unanswered for other plug-ins.
            static char const* const known[] = { "join", "resolve", "resolve_directory", "normalize", "is_absolute", "dirname", "extname", "basename" };
            if (std::find(std::begin(known), std::end(known), call.command) == std::end(known))
                return shell::CommandOutcome::UnknownCommand;
            auto answer = run(call);
            if (answer.is_error())
                call.responder->reject(answer.error().message);
            else
                call.responder->resolve(answer.release_value());
            return shell::CommandOutcome::Handled;
        })
        .finish();
}

} // namespace quill::plugins

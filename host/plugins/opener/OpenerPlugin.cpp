/*
 * Implements the opener plugin's two commands. reveal_item_in_dir groups paths by parent folder
 * with group_for_reveal, then on a worker asks the session bus's org.freedesktop.FileManager1
 * service to ShowItems for each group, and opens the parent folder with the default handler when
 * there is no bus or nobody serves the call. open_url admits a URL only if it matches no deny glob
 * and at least one allow glob of the global opener scope, then opens it on a worker through
 * open_link. Every outcome, including a failure to queue the worker, reaches the caller through
 * the call's responder.
 */
#include "OpenerPlugin.h"

#include "calls/Invocation.h"
#include "platform/DefaultHandler.h"
#include "platform/Executor.h"
#include "platform/GRefPtr.h"

#include <algorithm>
#include <gio/gio.h>
#include <memory>

namespace quill::plugins {

// init-script.js, embedded by the build.
extern char const opener_init_script[];

namespace {

// Adopts the GLib string into GCharPtr and copies it into a std::string. A null pointer gives an
// empty string.
std::string take_text(char* text)
{
    shell::GCharPtr owned(text);
    return owned ? owned.get() : "";
}

// True when no one on the bus serves ShowItems, as opposed to a file manager that failed.
bool nobody_serves(GError const* error)
{
    // Among I/O errors only CLOSED counts as nobody serving. Any other domain is a failure of a
    // service that exists.
    if (error->domain == G_IO_ERROR)
        return error->code == G_IO_ERROR_CLOSED;
    if (error->domain != G_DBUS_ERROR)
        return false;
    // These codes cover no owner of the name, failed activation, and a service without the method,
    // object or interface. Other D-Bus errors fall to default and are treated as a file manager
    // that failed.
    switch (error->code) {
    case G_DBUS_ERROR_SERVICE_UNKNOWN:
    case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
    case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
    case G_DBUS_ERROR_SPAWN_FAILED:
    case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
    case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
    case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
    case G_DBUS_ERROR_UNKNOWN_METHOD:
    case G_DBUS_ERROR_UNKNOWN_OBJECT:
    case G_DBUS_ERROR_UNKNOWN_INTERFACE:
        return true;
    default:
        return false;
    }
}

Result<void> reveal(std::vector<std::string> const& paths)
{
    // All paths are validated and grouped first, so a bad path rejects the call before any window
    // opens.
    auto groups = QUILL_TRY(group_for_reveal(paths));
    // An empty path list succeeds without touching the bus.
    if (groups.empty())
        return {};
    // Without a bus every group opens its parent folder instead.
    shell::GErrorSlot bus_error;
    // A bus error is not reported: a null bus makes every group fall through to opening its
    // parent.
    auto bus = shell::adopt_gref(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, bus_error.out()));
    for (auto const& group : groups) {
        if (bus) {
            GVariantBuilder uris;
            g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
            for (auto const& uri : group.item_uris)
                g_variant_builder_add(&uris, "s", uri.c_str());
            shell::GErrorSlot call_error;
            // The call is synchronous with the default timeout. reveal runs on an executor worker,
            // so the wait does not hold the event loop.
            shell::GUniquePtr<GVariant> reply(g_dbus_connection_call_sync(bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, call_error.out()));
            // A file manager that took the call but failed is not reported, as with the selection.
            if (reply || !nobody_serves(call_error.get()))
                continue;
        }
        // Reached with no bus or when nobody serves ShowItems. The first failure returns at once
        // and skips the remaining groups.
        QUILL_TRY(shell::open_with_default_handler(group.parent_uri));
    }
    return {};
}

// Only decides admission; opening is left to open_link. A deny match wins over an allow match, and
// an empty allow list refuses every URL.
Result<void> open_url(shell::Invocation& call, std::string const& url)
{
    auto scope = QUILL_TRY(call.global_scope<OpenerUrlEntry>());
    auto matches = [&](OpenerUrlEntry const& entry) { return entry.glob.matches(url); };
    bool denied = std::any_of(scope.deny.begin(), scope.deny.end(), matches);
    bool allowed = std::any_of(scope.allow.begin(), scope.allow.end(), matches);
    if (denied || !allowed)
        return make_error("url not allowed on the configured opener scope: " + url);
    return {};
}

} // namespace

void open_link(std::string url, std::shared_ptr<shell::Responder> responder)
{
    // The URL moves into the task and the responder is copied into it, so both outlive the
    // handler. Success answers null.
    auto queued = shell::Executor::shared().spawn([url = std::move(url), responder] {
        auto opened = shell::open_with_default_handler(url);
        if (opened.is_error())
            responder->reject(opened.error().message);
        else
            responder->resolve(nullptr);
    });
    // If queueing fails the task never runs, so the rejection here is the responder's only answer.
    if (queued.is_error())
        responder->reject(queued.error().message);
}

// Accepts exactly one key, url, with a string value. Extra keys or other types are refused with
// the value dumped into the message.
Result<OpenerUrlEntry> OpenerUrlEntry::from_scope_value(nlohmann::json const& value)
{
    if (value.is_object() && value.size() == 1 && value.contains("url") && value["url"].is_string()) {
        auto pattern = value["url"].get<std::string>();
        return OpenerUrlEntry { pattern, bridge::GlobPattern::compile(pattern) };
    }
    return make_error("expected an object with the one string key `url`, found " + value.dump());
}

Result<std::vector<RevealGroup>> group_for_reveal(std::vector<std::string> const& paths)
{
    std::vector<RevealGroup> groups;
    for (auto const& path : paths) {
        // A path is a path: nothing that looks like a URI is parsed. Relative paths are taken
        // against the current folder; "." and ".." are dropped as written.
        if (path.empty())
            return make_error("path is empty");
        // With no base folder, g_canonicalize_filename takes a relative path against the current
        // folder and drops . and .. lexically.
        auto absolute = take_text(g_canonicalize_filename(path.c_str(), nullptr));
        auto file = shell::adopt_gref(g_file_new_for_path(absolute.c_str()));
        if (!g_file_query_exists(file.get(), nullptr))
            return make_error("path doesn't exist");
        auto parent = shell::adopt_gref(g_file_get_parent(file.get()));
        // Only a path with no parent, the filesystem root, fails here.
        if (!parent)
            return make_error("Path doesn't have a parent: " + path);
        auto parent_uri = take_text(g_file_get_uri(parent.get()));
        auto item_uri = take_text(g_file_get_uri(file.get()));
        // Groups keep the order of first appearance. Example: /a/x, /b/y, /a/z give the /a group
        // with x and z, then the /b group with y.
        auto group = std::find_if(groups.begin(), groups.end(), [&](auto const& known) { return known.parent_uri == parent_uri; });
        if (group == groups.end())
            groups.push_back({ parent_uri, { item_uri } });
        else
            group->item_uris.push_back(item_uri);
    }
    return groups;
}

Result<shell::Plugin> make_opener_plugin()
{
    return shell::PluginBuilder("opener")
        .init_script(opener_init_script)
        .command_handler([](shell::Invocation& call) {
            if (call.command == "reveal_item_in_dir") {
                // A bad paths argument is rejected right away on the calling thread, before
                // anything is queued.
                auto paths = call.string_list_arg("paths");
                if (paths.is_error()) {
                    call.responder->reject(paths.error().message);
                    return shell::CommandOutcome::Handled;
                }
                // reveal does blocking file queries and bus calls, so it runs on a shared executor
                // worker, and the responder answers from there.
                auto queued = shell::Executor::shared().spawn([paths = paths.release_value(), responder = call.responder] {
                    auto shown = reveal(paths);
                    if (shown.is_error())
                        responder->reject(shown.error().message);
                    else
                        responder->resolve(nullptr);
                });
                if (queued.is_error())
                    call.responder->reject(queued.error().message);
                return shell::CommandOutcome::Handled;
            }
            if (call.command == "open_url") {
                auto url = call.string_arg("url");
                // A missing or non-string url becomes a Result<void> error, so both failures share
                // one rejection path.
                Result<void> admitted = url.is_error() ? Result<void>(url.error()) : open_url(call, url.value());
                if (admitted.is_error()) {
                    call.responder->reject(admitted.error().message);
                    return shell::CommandOutcome::Handled;
                }
                // url is known to hold a value here, since any error was rejected above.
                open_link(url.release_value(), call.responder);
                return shell::CommandOutcome::Handled;
            }
            // Any other command is returned as unknown, and the responder is not answered.
            return shell::CommandOutcome::UnknownCommand;
        })
        .finish();
}

} // namespace quill::plugins

#include "FsPlugin.h"

#include "calls/App.h"
#include "calls/Invocation.h"
#include "platform/Executor.h"
#include "plugins/path/PathRules.h"
#include "platform/UniqueFd.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quill::plugins {

namespace {

using shell::UniqueFd;

// Where the descriptor really is, as the kernel tracks it: no links, no "..".
std::string descriptor_path(int fd)
{
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    auto length = readlink(link, target, sizeof target);
    if (length <= 0 || std::size_t(length) >= sizeof target)
        return "";
    return std::string(target, std::size_t(length));
}

// Opens what the scope admits and checks what was opened, not the name again. The resolved path
// holds no link, so it is walked one name at a time from the root following none: a link swapped
// in for a checked name since the check is refused, not followed. O_PATH neither blocks on a FIFO
// nor wakes a device. The failed open's errno is left for the caller; a refusal is reported in
// `forbidden`.
struct CheckedEntry {
    UniqueFd fd;
    struct stat info { };
    bool forbidden { false };
    int open_error { 0 };
};

CheckedEntry open_checked(FsScope const& scope, std::string const& resolved)
{
    CheckedEntry entry;
    auto fail = [&](int error) {
        entry.open_error = error;
        entry.fd.reset();
        return std::move(entry);
    };
    entry.fd = UniqueFd(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!entry.fd)
        return fail(errno);
    for (auto component : path::components(resolved)) {
        std::string name(component);
        UniqueFd next(openat(entry.fd.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!next)
            return fail(errno);
        if (fstat(next.get(), &entry.info) != 0)
            return fail(errno);
        if (S_ISLNK(entry.info.st_mode)) {
            // A link that leads nowhere (the check met it too) fails as its open would; one that
            // leads somewhere was put there since the check.
            UniqueFd followed(openat(entry.fd.get(), name.c_str(), O_PATH | O_CLOEXEC));
            if (!followed)
                return fail(errno);
            entry.forbidden = true;
            entry.fd.reset();
            return entry;
        }
        entry.fd = std::move(next);
    }
    // A folder on the way may have been moved since: the descriptor knows where it really is.
    auto really = descriptor_path(entry.fd.get());
    if (really.empty() || !scope.admits_resolved(really)) {
        entry.forbidden = true;
        entry.fd.reset();
        return entry;
    }
    if (fstat(entry.fd.get(), &entry.info) != 0)
        return fail(errno);
    return entry;
}

enum class Info { Wanted, NotWanted };

// An absolute path written with no empty, "." or ".." name and no trailing "/": the names the
// system walks are the names written.
bool is_canonical(std::string const& path)
{
    if (path.size() < 2 || path.front() != '/' || path.back() == '/' || path.find('\0') != std::string::npos)
        return false;
    std::string_view view(path);
    for (std::string_view odd : { "//", "/./", "/../" }) {
        if (view.find(odd) != std::string_view::npos)
            return false;
    }
    return !view.ends_with("/.") && !view.ends_with("/..");
}

// The commonest case in one system call (two with `info`): a canonical path that the scope
// admits as written is opened without following any link, so the kernel walked exactly the names
// checked. A missing entry is an answer too: with no link on the way, the path names nothing.
// Anything else (a link on the way, a system without openat2) goes the ways below.
std::optional<CheckedEntry> open_admitted_as_written(FsScope const& scope, std::string const& sent, Info wanted)
{
    if (!is_canonical(sent) || !scope.admits_resolved(sent))
        return std::nullopt;
    open_how how {};
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    int fd = int(syscall(SYS_openat2, AT_FDCWD, sent.c_str(), &how, sizeof how));
    int error = errno;
    CheckedEntry entry;
    if (fd < 0) {
        if (error != ENOENT)
            return std::nullopt;
        entry.open_error = ENOENT;
        return entry;
    }
    entry.fd = UniqueFd(fd);
    if (wanted == Info::Wanted && fstat(entry.fd.get(), &entry.info) != 0)
        return std::nullopt;
    return entry;
}

// The common case in three system calls (two without `info`): the path as sent is opened as the
// system resolves it, and the scope decides on where the descriptor really is, so whatever was
// swapped in on the way, what was checked is what was opened. Nothing found this way (a missing
// entry, one the scope refuses) goes the whole way below, which gives every other answer.
std::optional<CheckedEntry> open_admitted_directly(FsScope const& scope, std::string const& sent, Info wanted)
{
    if (!path::is_absolute(sent) || sent.find('\0') != std::string::npos)
        return std::nullopt;
    CheckedEntry entry;
    entry.fd = UniqueFd(open(sent.c_str(), O_PATH | O_CLOEXEC));
    if (!entry.fd)
        return std::nullopt;
    auto really = descriptor_path(entry.fd.get());
    if (really.empty() || !scope.admits_resolved(really))
        return std::nullopt;
    if (wanted == Info::Wanted && fstat(entry.fd.get(), &entry.info) != 0)
        return std::nullopt;
    return entry;
}

// The entry a call reaches under the path it sent: opened, or with its open's errno; or the
// refusal "forbidden path: " + the path as sent.
Result<CheckedEntry> open_sent(FsScope const& scope, std::string const& sent, Info wanted = Info::Wanted)
{
    if (auto written = open_admitted_as_written(scope, sent, wanted))
        return std::move(*written);
    if (auto direct = open_admitted_directly(scope, sent, wanted))
        return std::move(*direct);
    auto resolved = scope.check(sent);
    if (resolved.is_error())
        return resolved.release_error();
    auto entry = open_checked(scope, resolved.value());
    if (entry.forbidden)
        return make_error("forbidden path: " + sent);
    return entry;
}

void exists(FsScope const& scope, shell::Invocation& call)
{
    auto path = call.string_arg("path");
    if (path.is_error())
        return call.responder->reject(path.error().message);
    // A missing or unreadable entry is an answer, not a failure.
    // Only whether it opened counts: its metadata is not asked for.
    auto entry = open_sent(scope, path.value(), Info::NotWanted);
    if (entry.is_error())
        return call.responder->reject(entry.error().message);
    call.responder->resolve(bool(entry.value().fd));
}

Result<std::vector<std::uint8_t>> read_whole_file(FsScope const& scope, std::string const& sent)
{
    auto opened = open_sent(scope, sent);
    if (opened.is_error())
        return opened.release_error();
    auto entry = opened.release_value();
    if (!entry.fd)
        return make_error("failed to open file at path: " + sent + " with error: " + os_error_text(entry.open_error));
    if (S_ISDIR(entry.info.st_mode))
        return make_error("failed to read file as text at path: " + sent + " with error: " + os_error_text(EISDIR));
    // A FIFO, socket or device would block the read or act on the device.
    if (!S_ISREG(entry.info.st_mode))
        return make_error("not a regular file: " + sent);
    auto too_large = [&] {
        return make_error("failed to read file as text at path: " + sent + " with error: the file is larger than "
            + std::to_string(max_text_file_size / (1024 * 1024)) + " MiB");
    };
    // The size of the descriptor opened, not of whatever the path names by now.
    if (entry.info.st_size > off_t(max_text_file_size))
        return too_large();
    // Reopened through the descriptor, so the file read is the one checked.
    auto reopen = "/proc/self/fd/" + std::to_string(entry.fd.get());
    UniqueFd fd(open(reopen.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd)
        return make_error("failed to open file at path: " + sent + " with error: " + os_error_text(errno));
    std::vector<std::uint8_t> bytes;
    if (entry.info.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(entry.info.st_size));
    std::uint8_t buffer[65536];
    for (;;) {
        auto count = read(fd.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return make_error("failed to read file as text at path: " + sent + " with error: " + os_error_text(errno));
        }
        if (count == 0)
            break;
        // A file that grew since, or one that never tells its size (as some of /proc).
        if (bytes.size() + std::size_t(count) > max_text_file_size)
            return too_large();
        bytes.insert(bytes.end(), buffer, buffer + count);
    }
    return bytes;
}

void read_text_file(std::shared_ptr<FsScope> scope, shell::Invocation& call)
{
    auto path = call.string_arg("path");
    if (path.is_error())
        return call.responder->reject(path.error().message);
    auto queued = shell::Executor::shared().spawn([scope = std::move(scope), sent = path.release_value(), responder = call.responder] {
        auto bytes = read_whole_file(*scope, sent);
        if (bytes.is_error())
            return responder->reject(bytes.error().message);
        responder->resolve_raw(bytes.release_value());
    });
    if (queued.is_error())
        call.responder->reject(queued.error().message);
}

// The page's list after each change. Run here, in call order, so that a later list is never
// overtaken by an earlier one; the file is written only when a kept folder goes.
void sync_workspace_roots(FsScope& scope, shell::Invocation& call)
{
    auto roots = call.string_list_arg("workspaceRoots");
    if (roots.is_error())
        return call.responder->reject(roots.error().message);
    auto kept = scope.keep_only(roots.value());
    if (kept.is_error())
        return call.responder->reject(kept.error().message);
    call.responder->resolve(nullptr);
}

} // namespace

Result<shell::Plugin> make_fs_plugin()
{
    return shell::PluginBuilder("fs")
        .setup([](shell::App& app) -> Result<void> {
            auto scope = FsScope::create(app.data_dir().empty() ? "" : app.data_dir() + "/fs-scope.json");
            if (auto problem = scope->admit_kept_folders())
                std::fprintf(stderr, "quillmere: %s\n", problem->c_str());
            app.manage(scope);
            return {};
        })
        .command_handler([](shell::Invocation& call) {
            if (call.command != "exists" && call.command != "read_text_file" && call.command != "sync_workspace_roots")
                return shell::CommandOutcome::UnknownCommand;
            auto scope = call.app ? call.app->state<FsScope>() : nullptr;
            if (!scope)
                call.responder->reject("the file-system scope is not set up");
            else if (call.command == "exists")
                exists(*scope, call);
            else if (call.command == "read_text_file")
                read_text_file(std::move(scope), call);
            else
                sync_workspace_roots(*scope, call);
            return shell::CommandOutcome::Handled;
        })
        .event_hook([](shell::App& app, shell::AppEvent const& event) {
            auto scope = app.state<FsScope>();
            if (event.kind != shell::AppEvent::Kind::DragDrop || !scope)
                return;
            for (auto const& path : event.paths)
                scope->admit_dropped(path);
        })
        .finish();
}

} // namespace quill::plugins

#include "FsPlugin.h"

#include "shell/App.h"
#include "shell/Executor.h"
#include "shell/Invocation.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quill::plugins {

namespace {

void exists(FsScope const& scope, shell::Invocation& call)
{
    auto path = call.string_arg("path");
    if (path.is_error())
        return call.responder->reject(path.error().message);
    auto resolved = scope.check(path.value());
    if (resolved.is_error())
        return call.responder->reject(resolved.error().message);
    // A missing or unreadable entry is an answer, not a failure.
    struct stat info;
    call.responder->resolve(stat(resolved.value().c_str(), &info) == 0);
}

Result<std::vector<std::uint8_t>> read_whole_file(std::string const& sent, std::string const& resolved)
{
    int fd = open(resolved.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return make_error("failed to open file at path: " + sent + " with error: " + os_error_text(errno));
    std::vector<std::uint8_t> bytes;
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    std::uint8_t buffer[65536];
    for (;;) {
        auto count = read(fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            int error = errno;
            close(fd);
            return make_error("failed to read file as text at path: " + sent + " with error: " + os_error_text(error));
        }
        if (count == 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + count);
    }
    close(fd);
    return bytes;
}

void read_text_file(std::shared_ptr<FsScope> scope, shell::Invocation& call)
{
    auto path = call.string_arg("path");
    if (path.is_error())
        return call.responder->reject(path.error().message);
    auto queued = shell::Executor::shared().spawn([scope = std::move(scope), sent = path.release_value(), responder = call.responder] {
        auto resolved = scope->check(sent);
        if (resolved.is_error())
            return responder->reject(resolved.error().message);
        auto bytes = read_whole_file(sent, resolved.value());
        if (bytes.is_error())
            return responder->reject(bytes.error().message);
        responder->resolve_raw(bytes.release_value());
    });
    if (queued.is_error())
        call.responder->reject(queued.error().message);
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
            if (call.command != "exists" && call.command != "read_text_file")
                return shell::CommandOutcome::UnknownCommand;
            auto scope = call.app ? call.app->state<FsScope>() : nullptr;
            if (!scope)
                call.responder->reject("the file-system scope is not set up");
            else if (call.command == "exists")
                exists(*scope, call);
            else
                read_text_file(std::move(scope), call);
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

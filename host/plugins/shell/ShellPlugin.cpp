/*
 * Builds the "shell" plug-in. "spawn" reads and checks its arguments, matches them against the
 * command and global allow-lists, starts the allowed command and records the child in the shared
 * ChildrenRecord. It then forwards the child's events through ChannelOfPage, which stops
 * delivering once the record is closed or the page has changed. "kill" goes through the record by
 * pid, and "open" accepts only link schemes. On application exit or page end, the event hook
 * empties the record and kills each taken child's group.
 */
#include "ShellPlugin.h"

#include "ChildrenRecord.h"
#include "Forwarding.h"
#include "bridge/ShellScope.h"
#include "calls/App.h"
#include "calls/Invocation.h"
#include "platform/GRefPtr.h"
#include "plugins/opener/OpenerPlugin.h"

#include <cstdio>
#include <gio/gio.h>

namespace quill::plugins {

// init-script.js, embedded by the build.
extern char const shell_init_script[];

namespace {

using process::ChildrenRecord;

// Once the application exits, or the page that started the child is gone, events still on their
// way are dropped rather than delivered (the next page never asked for them); the forwarding task
// still drains its child's queue, so nothing waits on it.
class ChannelOfPage final : public shell::Channel {
public:
    // m_page is the record's page at spawn time; later page numbers are compared against it, so
    // record must not be null.
    ChannelOfPage(std::shared_ptr<shell::Channel> channel, std::shared_ptr<ChildrenRecord const> record)
        : m_channel(std::move(channel))
        , m_record(std::move(record))
        , m_page(m_record->page())
    {
    }

    std::uint32_t id() const override { return m_channel->id(); }
    // Reporting success once the page is gone ends forward_events' retry loop, and the message
    // counts as delivered.
    bool deliver(std::uint64_t index, nlohmann::json const& message) override { return page_gone() || m_channel->deliver(index, message); }
    void end(std::uint64_t count) override
    {
        if (!page_gone())
            m_channel->end(count);
    }

private:
    // The page is gone if the record is closed or its page number differs from the one stored at
    // spawn.
    bool page_gone() const { return m_record->closed() || m_record->page() != m_page; }

    std::shared_ptr<shell::Channel> m_channel;
    std::shared_ptr<ChildrenRecord const> m_record;
    std::uint64_t const m_page;
};

bool holds_nul(std::string const& text) { return text.find('\0') != std::string::npos; }

} // namespace

Result<SpawnRequest> read_spawn_request(shell::Invocation const& call)
{
    SpawnRequest request;
    request.program = QUILL_TRY(call.string_arg("program"));
    // The allow-list admits no arguments, one text or a list of texts.
    if (auto args = call.optional_arg("args")) {
        // A single text becomes a one-element argument list; anything else must be a list of
        // texts.
        if (args->is_string())
            request.args = { args->get<std::string>() };
        else
            request.args = QUILL_TRY(call.string_list_arg("args"));
    }

    // Absent options become an empty map; a present value that is not a map is refused.
    auto options = call.optional_arg("options").value_or(nlohmann::json::object());
    if (!options.is_object())
        return call.invalid_arg("options", "expected a map");
    auto field = [&](char const* key) -> nlohmann::json const* {
        auto it = options.find(key);
        // A null value counts as absent: {"cwd": null} leaves cwd unset.
        return it == options.end() || it->is_null() ? nullptr : &*it;
    };
    if (auto const* cwd = field("cwd")) {
        if (!cwd->is_string())
            return call.invalid_arg("options", "`cwd` must be a string");
        request.cwd = cwd->get<std::string>();
    }
    if (auto const* env = field("env")) {
        if (!env->is_object())
            return call.invalid_arg("options", "`env` must be a map of strings");
        for (auto const& [name, value] : env->items()) {
            if (!value.is_string())
                return call.invalid_arg("options", "`env` must be a map of strings");
            // A name that is empty, contains '=' or holds a NUL is refused; values are checked for
            // NUL further down.
            if (name.empty() || name.find('=') != std::string::npos || holds_nul(name))
                return call.invalid_arg("options", "invalid environment variable name `" + name + "`");
            // Entries are kept in the map's iteration order.
            request.env.emplace_back(name, value.get<std::string>());
        }
    }
    if (auto const* sidecar = field("sidecar")) {
        if (!sidecar->is_boolean())
            return call.invalid_arg("options", "`sidecar` must be a boolean");
        request.sidecar = sidecar->get<bool>();
    }
    if (auto const* encoding = field("encoding")) {
        // A non-string encoding has an empty name and is refused with its JSON text, for example
        // "unknown encoding 5". Only "raw", "utf-8" and "utf8" are accepted, and the default stays
        // Utf8.
        auto name = encoding->is_string() ? encoding->get<std::string>() : std::string();
        if (name == "raw")
            request.encoding = process::OutputEncoding::Raw;
        else if (name != "utf-8" && name != "utf8")
            return call.invalid_arg("options", "unknown encoding " + encoding->dump());
    }

    // A NUL would silently cut the text short on its way into the child.
    bool cut = holds_nul(request.program) || (request.cwd && holds_nul(*request.cwd));
    for (auto const& arg : request.args)
        cut = cut || holds_nul(arg);
    for (auto const& [name, value] : request.env)
        cut = cut || holds_nul(value);
    if (cut)
        return call.invalid_arg("args", "a NUL character cannot be passed to a program");
    return request;
}

namespace {

void spawn(std::shared_ptr<ChildrenRecord> record, shell::Invocation& call)
{
    // The channel is read first so that every later refusal can end it.
    auto channel = call.channel_arg("onEvent");
    if (channel.is_error())
        return call.responder->reject(channel.error().message);
    // From here every refusal releases the channel too: it gets only its end marker.
    auto refuse = [&](Error const& error) {
        // end(0) tells the page that no message will come.
        channel.value()->end(0);
        call.responder->reject(error.message);
    };

    auto request = read_spawn_request(call);
    if (request.is_error())
        return refuse(request.error());
    auto command_scope = call.command_scope<bridge::ShellScopeEntry>();
    if (command_scope.is_error())
        return refuse(command_scope.error());
    auto global_scope = call.global_scope<bridge::ShellScopeEntry>();
    if (global_scope.is_error())
        return refuse(global_scope.error());
    // The allow-list decides what runs: the child starts with its command and arguments, not the
    // requested program.
    auto allowed = bridge::match_spawn_allow_list(request.value().program, request.value().sidecar, request.value().args,
        command_scope.value().allow, global_scope.value().allow);
    if (allowed.is_error())
        return refuse(allowed.error());

    // The working folder and extra environment are taken from the request unchanged.
    auto started = process::ChildProcess::spawn({ allowed.value().command, allowed.value().args, request.value().cwd, request.value().env });
    if (started.is_error())
        return refuse(started.error());

    auto child = started.value().child;
    // The pid, cast to 32 bits, is both the record's key and the value the page receives for later
    // kills.
    auto const pid = static_cast<std::uint32_t>(child->pid());
    // The child is inserted before forwarding starts, so the removal callback, which may run as
    // soon as the child ends, finds the entry.
    record->insert(pid, { child, std::move(started.value().stdin_writer) });

    auto page_channel = std::make_shared<ChannelOfPage>(channel.release_value(), record);
    // The removal names this very child object, so a later child recorded under a reused pid is
    // not removed.
    auto forwarding = child->forward(page_channel, [record, pid, child = child.get()] { record->remove(pid, *child); }, { request.value().encoding });
    if (forwarding.is_error()) {
        // The child is stopped already; the page gets the refusal and only the end marker.
        record->remove(pid, *child);
        page_channel->end(0);
        return call.responder->reject(forwarding.error().message);
    }
    // The page gets the pid, which it passes back to "kill".
    call.responder->resolve(pid);
}

void kill(ChildrenRecord& record, shell::Invocation& call)
{
    auto pid = call.u32_arg("pid");
    if (pid.is_error())
        return call.responder->reject(pid.error().message);
    // A pid that is not recorded is still a success, as the record's tests show.
    auto killed = record.kill(pid.value());
    if (killed.is_error())
        return call.responder->reject(killed.error().message);
    call.responder->resolve(nullptr);
}

bool is_openable(std::string const& address)
{
    for (std::string_view prefix : { "http://", "https://", "mailto:", "tel:" }) {
        if (std::string_view(address).starts_with(prefix))
            return true;
    }
    return false;
}

void open(shell::Invocation& call)
{
    auto path = call.string_arg("path");
    if (path.is_error())
        return call.responder->reject(path.error().message);
    // Only links: a page must not reach local files or other handlers through this command.
    if (!is_openable(path.value()))
        return call.responder->reject("only http, https, mailto and tel links can be opened: " + path.value());
    // open_link receives the responder and gives the answer.
    open_link(path.release_value(), call.responder);
}

} // namespace

Result<shell::Plugin> make_shell_plugin()
{
    return shell::PluginBuilder("shell")
        .init_script(shell_init_script)
        .setup([](shell::App& app) -> Result<void> {
            app.manage(std::make_shared<ChildrenRecord>());
            return {};
        })
        .command_handler([](shell::Invocation& call) {
            // The record is looked up only when an app exists; "open" works without it.
            auto record = call.app ? call.app->state<ChildrenRecord>() : nullptr;
            if (call.command != "spawn" && call.command != "kill" && call.command != "open")
                return shell::CommandOutcome::UnknownCommand;
            if (call.command == "open")
                open(call);
            else if (!record)
                call.responder->reject("the children record is not set up");
            else if (call.command == "spawn")
                spawn(std::move(record), call);
            else
                kill(*record, call);
            return shell::CommandOutcome::Handled;
        })
        .event_hook([](shell::App& app, shell::AppEvent const& event) {
            bool page_gone = event.kind == shell::AppEvent::Kind::PageEnded;
            // Only application exit and page end are handled; every other event is ignored.
            if (event.kind != shell::AppEvent::Kind::Exit && !page_gone)
                return;
            auto record = app.state<ChildrenRecord>();
            if (!record)
                return;
            // The record is emptied at once and its mutex released before any child is stopped.
            // A dead page can no longer stop what it started; the next page starts afresh.
            auto children = page_gone ? record->take_for_new_page() : record->take_all();
            if (page_gone && !children.empty())
                std::fprintf(stderr, "quillmere: ending %zu child process(es) that the page started\n", children.size());
            for (auto& entry : children)
                (void)entry.child->kill_group();
        })
        .finish();
}

} // namespace quill::plugins

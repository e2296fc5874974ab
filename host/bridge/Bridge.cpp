/*
 * Admits each page call and dispatches it to a plug-in's command handler. handle() first requires
 * an attached application and a matching invoke key, then resolves the command's grants through
 * the Authority and applies the ACL. It then builds a shared Invocation that carries the grants'
 * scope ids, the authority for scope conversion and a factory for channels back to the calling web
 * view. It parses the arguments inline or on a worker, but the handler always runs on the event
 * loop. channel_plugin() serves page fetches of held channel messages, and its setup attaches the
 * application.
 */
#include "Bridge.h"

#include "WebViewChannel.h"
#include "calls/CallParsing.h"
#include "calls/DroppedCalls.h"
#include "calls/Invocation.h"
#include "platform/Executor.h"
#include "platform/MainThread.h"
#include "platform/SameSecret.h"

namespace quill::bridge {

// Script texts linked in as character arrays; the transport template carries a placeholder that
// ipc_transport_script fills with the invoke key.
extern char const host_api_script_template[];
extern char const ipc_transport_script_template[];

namespace {

constexpr std::string_view plugin_prefix = "plugin:";

// A key without the "plugin:" prefix yields is_plugin false with both names empty.
struct CommandKey {
    bool is_plugin { false };
    std::string plugin;
    std::string command;
};

// Example: "plugin:fs|read" gives {true, "fs", "read"}, "plugin:fs" gives {true, "fs", ""}, and
// "open" gives the empty non-plugin key.
CommandKey parse_key(std::string_view key)
{
    if (!key.starts_with(plugin_prefix))
        return {};
    auto rest = key.substr(plugin_prefix.size());
    auto bar = rest.find('|');
    if (bar == std::string_view::npos)
        return { true, std::string(rest), {} };
    auto command = rest.substr(bar + 1);
    // Anything after a second bar is dropped, so "plugin:fs|read|x" still names the command
    // "read".
    if (auto further = command.find('|'); further != std::string_view::npos)
        command = command.substr(0, further);
    return { true, std::string(rest.substr(0, bar)), std::string(command) };
}

} // namespace

Bridge::Bridge(std::shared_ptr<Authority> authority, std::shared_ptr<HeldMessages> held)
    : m_authority(std::move(authority))
    , m_held(std::move(held))
{
}

void Bridge::handle(shell::InvokeRequest request, std::shared_ptr<shell::Responder> responder)
{
    if (!m_app) {
        responder->reject("the host is not ready for calls yet");
        return;
    }

    // Checked before the ACL, so a caller with a wrong key gets no answer and learns nothing about
    // which commands are allowed.
    if (!shell::same_secret(request.invoke_key, m_app->invoke_key())) {
        // Nothing is kept of a dropped call: its responder goes, unanswered.
        shell::report_dropped_call("carried a wrong invoke key");
        return;
    }

    // The origin stays Local unless the request carries a remote URL, which is passed on for
    // matching against remote grants.
    CallOrigin origin;
    if (request.remote_url) {
        origin.kind = CallOrigin::Kind::Remote;
        origin.url = *request.remote_url;
    }
    auto grants = m_authority->resolve_access(request.command, request.window_label, request.webview_label, origin);
    auto key = parse_key(request.command);

    // The channel fetch key always passes. A local non-plugin command passes only without an
    // application manifest, and it is then refused below as not found, so for non-plugin commands
    // this choice decides only the error text.
    bool passes_without_grant = request.command == channel_fetch_key
        || (!key.is_plugin && origin.kind == CallOrigin::Kind::Local && !m_authority->capability_set().application_manifest);
    if (!passes_without_grant && !grants) {
        responder->reject("Command " + request.command + " not allowed by ACL");
        return;
    }

    if (!key.is_plugin) {
        // This system defines no application commands.
        responder->reject("Command " + request.command + " not found");
        return;
    }

    auto const* plugin = m_app->find_plugin(key.plugin);
    if (!plugin) {
        responder->reject("plugin " + key.plugin + " not found");
        return;
    }
    if (!plugin->command_handler) {
        responder->reject("Command " + key.command + " not found");
        return;
    }

    // Shared so that it outlives handle() when the arguments are parsed on a worker.
    auto invocation = std::make_shared<shell::Invocation>();
    invocation->plugin = key.plugin;
    invocation->command = key.command;
    invocation->responder = responder;
    invocation->app = m_app;
    invocation->window_label = request.window_label;
    invocation->webview_label = request.webview_label;
    // grants is absent only when the call passed without one; scope ids then stay empty, and
    // otherwise they keep grant order and skip grants that have no command scope.
    if (grants) {
        for (auto const* grant : *grants) {
            if (grant->command_scope_id)
                invocation->scope_ids.push_back(*grant->command_scope_id);
        }
    }
    // A raw pointer, valid only while the Bridge's shared reference keeps the Authority alive.
    invocation->scopes = m_authority.get();
    // Channels made later are bound to the calling web view and spill large messages into the same
    // store that the fetch command reads from.
    invocation->make_channel = [webview = request.webview, held = m_held](std::string_view reference) -> Result<std::shared_ptr<shell::Channel>> {
        auto id = shell::channel_id_of(reference);
        if (!id)
            return make_error("invalid channel ID");
        return std::shared_ptr<shell::Channel>(QUILL_TRY(WebViewChannel::create(webview, *id, held)));
    };

    // A parse failure rejects with the parser's message; a handler that does not know the command
    // gets the same "not found" text as an absent handler.
    auto run = [plugin, invocation](Result<nlohmann::json> args) {
        if (args.is_error()) {
            invocation->responder->reject(args.error().message);
            return;
        }
        invocation->args = args.release_value();
        if (plugin->command_handler(*invocation) == shell::CommandOutcome::UnknownCommand)
            invocation->responder->reject("Command " + invocation->command + " not found");
    };
    // A long text would hold up the loop while it is parsed; it is parsed on a worker instead,
    // and the command still runs on the loop.
    if (request.body.size() < off_loop_parse_size) {
        // Example: a 1,000-byte body is parsed here, while one of 65,536 bytes or more goes to the
        // worker.
        run(shell::parse_arguments(request.body, key.command));
        return;
    }
    auto spawned = shell::Executor::shared().spawn([run = std::move(run), body = std::move(request.body), command = key.command]() mutable {
        auto args = std::make_shared<Result<nlohmann::json>>(shell::parse_arguments(body, command));
        // The parsed result is posted back to the event loop, so the plug-in handler runs there in
        // both paths.
        shell::post_to_main([run = std::move(run), args] { run(std::move(*args)); });
    });
    // If no worker can be spawned, the call is answered with the executor's error instead of being
    // left unanswered.
    if (spawned.is_error())
        responder->reject(spawned.error().message);
}

shell::Plugin Bridge::channel_plugin(std::shared_ptr<Bridge> self)
{
    shell::Plugin plugin;
    plugin.name = std::string(channel_plugin_name);
    // Capturing self keeps the bridge alive for as long as the plug-in holds its setup step.
    plugin.setup = [self](shell::App& app) -> Result<void> {
        self->attach(app);
        return {};
    };
    // Captures only the held-message store; take() removes the message, so fetching the same
    // number twice rejects the second call.
    plugin.command_handler = [held = m_held](shell::Invocation& invocation) {
        if (invocation.command != "fetch")
            return shell::CommandOutcome::UnknownCommand;
        auto number = invocation.u32_arg("id");
        if (number.is_error()) {
            invocation.responder->reject(number.error().message);
            return shell::CommandOutcome::Handled;
        }
        auto message = held->take(number.value());
        if (!message)
            invocation.responder->reject("no held channel message " + std::to_string(number.value()));
        else
            invocation.responder->resolve(std::move(*message));
        return shell::CommandOutcome::Handled;
    };
    return plugin;
}

std::string host_api_script()
{
    return host_api_script_template;
}

// The key is inserted as JSON text, quoted and escaped, so it lands as a script string literal;
// only the first placeholder is replaced, and a template without one is returned unchanged.
std::string ipc_transport_script(std::string const& invoke_key)
{
    std::string script = ipc_transport_script_template;
    static constexpr std::string_view placeholder = "__QUILL_INVOKE_KEY__";
    auto at = script.find(placeholder);
    if (at != std::string::npos)
        script.replace(at, placeholder.size(), nlohmann::json(invoke_key).dump());
    return script;
}

} // namespace quill::bridge

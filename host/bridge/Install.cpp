/*
 * Wires one bridge and one held-message store into the application builder.
 */
#include "Bridge.h"

#include "app/Application.h"

namespace quill::bridge {

std::shared_ptr<Bridge> install(shell::ApplicationBuilder& builder, std::shared_ptr<Authority> authority)
{
    auto held = std::make_shared<HeldMessages>();
    auto bridge = std::make_shared<Bridge>(std::move(authority), held);
    builder.add_bootstrap_script(host_api_script());
    // Added after the host API script, into the transport world, with the builder's invoke key
    // filled in.
    builder.add_bootstrap_script(ipc_transport_script(builder.invoke_key()), shell::ApplicationBuilder::ScriptWorld::Transport);
    builder.manage(held);
    builder.set_channel_plugin(bridge->channel_plugin(bridge));
    // The handler's captured shared reference keeps the bridge alive as long as the builder holds
    // the handler.
    builder.set_invoke_handler([bridge](shell::InvokeRequest request, std::shared_ptr<shell::Responder> responder) {
        bridge->handle(std::move(request), std::move(responder));
    });
    return bridge;
}

} // namespace quill::bridge

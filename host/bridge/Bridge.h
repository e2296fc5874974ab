#pragma once

#include "Authority.h"
#include "HeldMessages.h"
#include "calls/App.h"
#include "calls/Ipc.h"
#include "calls/Plugin.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quill::shell {
class ApplicationBuilder;
}

namespace quill::bridge {

inline constexpr std::string_view channel_plugin_name = "__QUILL_CHANNEL__";
inline constexpr std::string_view channel_fetch_key = "plugin:__QUILL_CHANNEL__|fetch";

// Admits every page call and hands it to its plug-in. Event-loop thread only.
class Bridge {
public:
    Bridge(std::shared_ptr<Authority>, std::shared_ptr<HeldMessages>);

    // The application whose plug-ins serve the calls; set when the channel plug-in is set up.
    void attach(shell::App& app) { m_app = &app; }

    void handle(shell::InvokeRequest, std::shared_ptr<shell::Responder>);

    // Serves "plugin:__QUILL_CHANNEL__|fetch" {id}; its setup step attaches the application.
    shell::Plugin channel_plugin(std::shared_ptr<Bridge> self);

    Authority& authority() { return *m_authority; }
    HeldMessages& held_messages() { return *m_held; }

private:
    std::shared_ptr<Authority> m_authority;
    std::shared_ptr<HeldMessages> m_held;
    shell::App* m_app { nullptr };
};

// Arguments of this size or more are parsed off the event loop.
inline constexpr std::size_t off_loop_parse_size = 64 * 1024;

// The host page API script, and its transport with this run's invoke key filled in; installed in
// this order.
std::string host_api_script();
std::string ipc_transport_script(std::string const& invoke_key);

// Installs the bridge into the application builder: the host page API script, the store of held
// channel messages, the channel plug-in and the invoke handler.
std::shared_ptr<Bridge> install(shell::ApplicationBuilder&, std::shared_ptr<Authority>);

} // namespace quill::bridge

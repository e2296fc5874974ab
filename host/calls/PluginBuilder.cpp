/*
 * Collects a plug-in's name, script and handlers through chained setters, each moving its argument
 * in and returning the builder, then hands out the finished plug-in unless its name is reserved.
 */
#include "Plugin.h"

namespace quill::shell {

PluginBuilder::PluginBuilder(std::string name)
{
    m_plugin.name = std::move(name);
}

PluginBuilder& PluginBuilder::init_script(std::string script)
{
    m_plugin.init_script = std::move(script);
    return *this;
}

PluginBuilder& PluginBuilder::command_handler(CommandHandler handler)
{
    m_plugin.command_handler = std::move(handler);
    return *this;
}

PluginBuilder& PluginBuilder::setup(SetupStep step)
{
    m_plugin.setup = std::move(step);
    return *this;
}

PluginBuilder& PluginBuilder::event_hook(EventHook hook)
{
    m_plugin.event_hook = std::move(hook);
    return *this;
}

Result<Plugin> PluginBuilder::finish()
{
    // The comparison is exact, so only "core" and the shell's own name are refused.
    if (m_plugin.name == "core" || m_plugin.name == shell_name)
        return make_error("plugin name `" + m_plugin.name + "` is reserved");
    return std::move(m_plugin);
}

} // namespace quill::shell

#pragma once

#include "Plugin.h"

#include <string_view>
#include <vector>

namespace quill::shell {

// The ordered plug-ins of an application. Event-loop thread only once the application runs.
class PluginStore {
public:
    // Drops a plug-in of the same name, then appends this one at the end.
    void add(Plugin plugin);

    Plugin const* find(std::string_view name) const;
    std::vector<Plugin> const& plugins() const { return m_plugins; }
    std::vector<Plugin>& plugins() { return m_plugins; }
    bool empty() const { return m_plugins.empty(); }

private:
    std::vector<Plugin> m_plugins;
};

} // namespace quill::shell

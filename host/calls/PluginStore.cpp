/*
 * Keeps plug-ins in a vector where each name appears at most once; adding a name again drops the
 * old entry and moves the name to the end.
 */
#include "PluginStore.h"

#include <algorithm>

namespace quill::shell {

void PluginStore::add(Plugin plugin)
{
    std::erase_if(m_plugins, [&](Plugin const& existing) { return existing.name == plugin.name; });
    m_plugins.push_back(std::move(plugin));
}

Plugin const* PluginStore::find(std::string_view name) const
{
    auto it = std::ranges::find(m_plugins, name, &Plugin::name);
    // The pointer points into the vector, so a later add may leave it dangling.
    return it == m_plugins.end() ? nullptr : &*it;
}

} // namespace quill::shell

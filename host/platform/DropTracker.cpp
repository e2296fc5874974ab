#include "DropTracker.h"

namespace quill::shell {

std::vector<std::string> DropTracker::data_received(GdkDragContext* context, std::vector<std::string> paths)
{
    if (m_waiting_drop && m_waiting_drop.get() == context) {
        // The drop's own data: whatever it holds ends the drop, a file list or none.
        m_waiting_drop = {};
        m_hovering = {};
        m_paths.clear();
        return paths;
    }
    m_hovering = GRefPtr<GdkDragContext>(context);
    m_paths = std::move(paths);
    return {};
}

std::vector<std::string> DropTracker::dropped(GdkDragContext* context)
{
    if (m_hovering && m_hovering.get() == context && !m_paths.empty()) {
        auto paths = std::move(m_paths);
        m_paths.clear();
        m_hovering = {};
        return paths;
    }
    m_waiting_drop = GRefPtr<GdkDragContext>(context);
    return {};
}

} // namespace quill::shell

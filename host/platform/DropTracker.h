#pragma once

#include "GRefPtr.h"

#include <gtk/gtk.h>
#include <string>
#include <vector>

namespace quill::shell {

// Which items a drop onto the web view admits. WebKit asks for a drag's items while it hovers
// and again at the drop, so the items are known either before the drop or right after it. Only
// the items of a drop that really happened are answered; hovering alone admits nothing. The
// contexts are held, so a later drag can't reuse a finished one's address. Main thread.
class DropTracker {
public:
    // The drag's items arrived (paths empty when it carries no file list). Answers the items to
    // admit: those of a drop that was waiting for them, else none.
    std::vector<std::string> data_received(GdkDragContext*, std::vector<std::string> paths);

    // The drag was dropped. Answers its items when already known; otherwise the drop waits for
    // its data, which data_received then answers.
    std::vector<std::string> dropped(GdkDragContext*);

private:
    GRefPtr<GdkDragContext> m_hovering;
    std::vector<std::string> m_paths;
    GRefPtr<GdkDragContext> m_waiting_drop;
};

} // namespace quill::shell

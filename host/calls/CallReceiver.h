#pragma once

#include "Ipc.h"
#include "Responder.h"

#include <cstdint>
#include <memory>
#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace quill::shell {

// What the transports need of the application: the key a call must carry, who sent it, and
// where it goes. Main thread.
class CallReceiver {
public:
    virtual ~CallReceiver() = default;

    virtual std::string const& invoke_key() const = 0;

    // The labels of one of our web views, or null for a web view that isn't ours.
    struct ViewLabels {
        std::string window;
        std::string webview;
    };
    virtual ViewLabels const* labels_of(WebKitWebView*) const = 0;
    // Our web view whose page has the id (webkit_web_view_get_page_id), or null.
    virtual WebKitWebView* webview_with_page_id(std::uint64_t) const = 0;

    // One call as a transport received it; answered through the responder.
    virtual void dispatch(InvokeRequest request, std::shared_ptr<Responder> responder) = 0;
};

} // namespace quill::shell

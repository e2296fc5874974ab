#pragma once

#include "HeldMessages.h"
#include "calls/Channel.h"
#include "platform/Result.h"

#include <memory>
#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace quill::bridge {

// Messages whose JSON text reaches this many bytes are held and fetched instead of inlined.
inline constexpr std::size_t held_message_threshold = 8192;

// A host channel bound to one web view and one page callback id. Thread-safe: deliver() and end()
// may be called from any thread; the scripts run on the event loop.
//
// Deliveries that pile up while the page is busy go out together, as one script that runs the
// callback once per message, and the next such script only once the page has run the last one.
// The page gives its deliveries a slice of each frame, whichever batch they come in, so that it
// keeps drawing (a page that draws none waits only a short timeout).
// One script per message would keep the web process so busy that it stops drawing while a child
// floods its console. A delivery from another thread waits while the channel already has
// `waiting_limit` messages or `waiting_bytes_limit` bytes queued, so a child faster than the page
// can't fill host memory; a batch carries at most `batch_bytes_limit` bytes (a held message counts
// its JSON text), as the host keeps a held message until the page has fetched it.
class WebViewChannel final : public shell::Channel {
public:
    // Event-loop thread only.
    static Result<std::shared_ptr<WebViewChannel>> create(WebKitWebView*, std::uint32_t id, std::shared_ptr<HeldMessages>);

    std::uint32_t id() const override { return m_id; }
    bool deliver(std::uint64_t index, nlohmann::json const& message) override;
    void end(std::uint64_t message_count) override;

    // What the page's callback gets, exposed for tests and the benchmark: a frame, the end marker,
    // and the item of a held message, which the page fetches by `held_number` first.
    static std::string frame(std::uint64_t index, std::string const& message_json);
    static std::string end_frame(std::uint64_t message_count);
    static std::string held_frame(std::uint64_t index, std::uint32_t held_number);
    // One delivery as a script of its own: the benchmark's ceiling, not used by the channel.
    static std::string inline_script(std::uint32_t id, std::uint64_t index, std::string const& message_json);

    // At most this many messages go into one script. A channel's first batches are smaller and
    // the limit doubles with each batch, as the page's first runs of the delivery code are slow.
    static constexpr std::size_t first_batch_limit = 256;
    static constexpr std::size_t batch_limit = 2048;
    static constexpr std::size_t waiting_limit = 2 * batch_limit;
    static constexpr std::size_t batch_bytes_limit = 4 << 20;
    static constexpr std::size_t waiting_bytes_limit = batch_bytes_limit;

    struct View;
    struct Outbox;

private:
    WebViewChannel(std::shared_ptr<View>, std::uint32_t id, std::shared_ptr<HeldMessages>);
    bool run(std::string text, std::size_t bytes, std::optional<std::uint32_t> held_number);

    std::shared_ptr<View> m_view;
    std::shared_ptr<Outbox> m_outbox;
    std::uint32_t m_id;
    std::shared_ptr<HeldMessages> m_held;
};

} // namespace quill::bridge

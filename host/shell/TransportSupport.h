#pragma once

#include "CallParsing.h"
#include "GRefPtr.h"
#include "Ipc.h"
#include "MainThread.h"
#include "Responder.h"
#include "Result.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

typedef struct _GBytes GBytes;
typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;
typedef struct _WebKitWebView WebKitWebView;

// What the asset scheme, the IPC scheme and the message handler share. Main thread, except
// dump_answer_json and release_on_main.
namespace quill::shell {

class Application;

// Texts from files or children may hold invalid UTF-8; the page gets U+FFFD instead of a failure.
std::string dump_answer_json(nlohmann::json const& value);

// Hands the bytes to GLib without a copy.
GUniquePtr<GBytes> bytes_from(std::vector<std::uint8_t> content);

void finish_with_error(WebKitURISchemeRequest*, int code, std::string const& message);

// The caller as the web view that really sent the call says: its labels and whether its page is
// of the app's own origin.
Result<InvokeRequest> request_identity(Application&, WebKitWebView*);

// The last step of both transports, for a call that was not dropped: a refused call gets its
// refusal; otherwise the parsed call, with the identity of the web view that sent it, goes to
// the application.
void dispatch_parsed(Application&, WebKitWebView*, ParsedCall parsed, std::shared_ptr<Responder>);

// A call of the message handler or the pipe (the invoke key, then the call's text): the parsed
// call, or nothing for a call that gets no answer, whose drop is reported.
std::optional<ParsedCall> parse_call_message(std::string_view text, std::string_view invoke_key);

// Answers as the text the transport script hands to runCallback: "[id,value]", or
// "[id,0,\"base64\"]" for raw bytes. The first answer wins; deliver() may run on any thread.
class TextResponder : public Responder {
public:
    TextResponder(std::uint32_t callback, std::uint32_t error)
        : m_callback(callback)
        , m_error(error)
    {
    }

    void resolve(nlohmann::json value) final;
    void resolve_raw(std::vector<std::uint8_t> bytes) final;
    void reject(std::string message) final;

protected:
    virtual void deliver(std::string text) = 0;

private:
    void answer(std::uint32_t id, std::string const& value);

    std::uint32_t m_callback;
    std::uint32_t m_error;
    std::atomic<bool> m_answered { false };
};

// Drops the last reference of a WebKit object on the main thread, wherever its owner dies.
template<typename T>
void release_on_main(GRefPtr<T> object)
{
    if (!object || is_main_thread())
        return;
    post_to_main([held = std::move(object)] { });
}

} // namespace quill::shell

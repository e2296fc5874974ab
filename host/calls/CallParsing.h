#pragma once

#include "Ipc.h"
#include "platform/Result.h"

#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

// How the host reads what the page sends: plain functions that need no web view and no main
// loop, so that a test or a fuzz target can call them with any bytes:
//
//     auto call = quill::shell::parse_ipc_request("/plugin%3Afs%7Cexists",
//         [&](char const* name) -> char const* { ... header value or nullptr ... }, body, key);
//     auto call = quill::shell::parse_message_text(text, key);
//     if (call.kind == quill::shell::ParsedCall::Kind::Call)
//         auto args = quill::shell::parse_arguments(call.request.body, "exists");
//
// None of them recurses over the page's data: texts are read by nlohmann's iterative parser with
// a limit on nesting, and a call without this run's invoke key is dropped before its arguments
// are looked at. Thread-safe (no shared state).
namespace quill::shell {

// A call body (the arguments' JSON text) above this size is refused unread; far above any real call.
inline constexpr std::size_t max_call_body_size = 4 * 1024 * 1024;
// Arrays and objects may nest this deep inside the arguments object (which is level 1).
inline constexpr std::size_t max_argument_depth = 64;
// An invoke key is 16 bytes in Z85.
inline constexpr std::size_t invoke_key_size = 20;

struct ParsedCall {
    enum class Kind {
        Call,    // request is filled: command, invoke key, callback, error and the body text
        Dropped, // no key, or another key: no answer at all
        Refused, // the key is good but the call is not: answer `refusal` (to request.error when known)
    };
    Kind kind { Kind::Dropped };
    InvokeRequest request;
    std::string refusal;
    bool has_ids { false }; // whether request.callback and request.error were read
};

// A POST to quill-ipc://localhost/<command key, percent-encoded>, its headers and its body. Only
// the app's own origin may call; a call from elsewhere is refused before anything runs.
using HeaderLookup = std::function<char const*(char const* name)>;
ParsedCall parse_ipc_request(std::string_view path, HeaderLookup const& header, std::string body, std::string_view invoke_key);

// A script message: the invoke key, then "<callback> <error> <command key as a JSON string>\n",
// then the arguments' JSON text.
ParsedCall parse_message_text(std::string_view text, std::string_view invoke_key);

// The arguments' JSON text of `command` (its name after "|"), parsed once; empty means {}. Errors
// are the shell's argument texts naming the command (and the argument, when one is too deep).
Result<nlohmann::json> parse_arguments(std::string_view body, std::string_view command);

// The refusal of a body above max_call_body_size.
std::string oversize_body_text();

} // namespace quill::shell

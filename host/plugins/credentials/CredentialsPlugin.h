#pragma once

#include "calls/Plugin.h"

#include <string>
#include <string_view>

namespace quill::shell {
class Invocation;
}

namespace quill::plugins {

// The "credentials" plug-in: the Git token in the user's Secret Service. "read_token" answers
// the token or null, "write_token" {token} stores it (the empty text removes it) and answers null.
// Both use libsecret's asynchronous calls, so the event loop never waits on the store; their
// callbacks come back on the loop. The token never appears in a log or an error text.
Result<shell::Plugin> make_credentials_plugin();

// The token "write_token" was given; the empty text asks for removal.
Result<std::string> read_token_argument(shell::Invocation const&);

// The rejection text for a store failure, with every occurrence of the token cut out of the
// store's own message.
std::string credential_failure_text(std::string_view action, std::string message, std::string_view token);

} // namespace quill::plugins

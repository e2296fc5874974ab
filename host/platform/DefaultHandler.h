#pragma once

#include "Result.h"

#include <string>

namespace quill::shell {

// Opens the address with the user's default handler for its scheme (their browser for http and
// https). It waits for the launch, so it runs off the event loop (Executor). Fails with the
// system's reason.
Result<void> open_with_default_handler(std::string const& uri);

} // namespace quill::shell

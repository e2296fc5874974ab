#pragma once

#include "GUniquePtr.h"

#include <cstdint>
#include <string>
#include <vector>

typedef struct _GBytes GBytes;
typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

// What the asset scheme and the IPC scheme answer with. Main thread, except bytes_from.
namespace quill::shell {

// Hands the bytes to GLib without a copy.
GUniquePtr<GBytes> bytes_from(std::vector<std::uint8_t> content);

void finish_with_error(WebKitURISchemeRequest*, int code, std::string const& message);

} // namespace quill::shell

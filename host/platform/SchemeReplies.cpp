/*
 * Helpers for scheme replies: byte buffers handed over without a copy, and error finishes.
 */
#include "SchemeReplies.h"

#include "GRefPtr.h"

#include <webkit2/webkit2.h>

namespace quill::shell {

GUniquePtr<GBytes> bytes_from(std::vector<std::uint8_t> content)
{
    // The vector lives on the heap until GBytes drops its last reference and calls the free
    // function, so its data needs no copy.
    auto* owned = new std::vector<std::uint8_t>(std::move(content));
    return GUniquePtr<GBytes>(g_bytes_new_with_free_func(owned->data(), owned->size(), [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }, owned));
}

void finish_with_error(WebKitURISchemeRequest* request, int code, std::string const& message)
{
    GErrorPtr error(g_error_new_literal(G_IO_ERROR, code, message.c_str()));
    webkit_uri_scheme_request_finish_error(request, error.get());
}

} // namespace quill::shell

/*
 * Opens an address with its default handler under the program's launch context, turning GLib's
 * error into a failed Result.
 */
#include "DefaultHandler.h"

#include "GUniquePtr.h"
#include "ProgramEnvironment.h"

#include <gio/gio.h>

namespace quill::shell {

Result<void> open_with_default_handler(std::string const& uri)
{
    GErrorSlot error;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), program_launch_context().get(), error.out()))
        return make_error(error.message());
    return {};
}

} // namespace quill::shell

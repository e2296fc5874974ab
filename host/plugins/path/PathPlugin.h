#pragma once

#include "calls/Plugin.h"

namespace quill::plugins {

// The core "path" plug-in: join, normalize, basename, dirname, extname, is_absolute, resolve and
// resolve_directory, all answered on the event-loop thread.
Result<shell::Plugin> make_path_plugin();

} // namespace quill::plugins

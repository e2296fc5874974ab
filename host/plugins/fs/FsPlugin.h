#pragma once

#include "FsScope.h"
#include "calls/Plugin.h"

#include <cstddef>
#include <memory>

namespace quill::plugins {

// The "fs" plug-in: "exists" on the event-loop thread, "read_text_file" on the executor, both
// limited by the file-system scope. Its setup step creates the scope over the state file
// "fs-scope.json" in the application's data folder, admits the folders kept by earlier runs and
// places the scope into the shared state (the folder picker adds to it there); its event hook
// admits items dropped onto the main window.
Result<shell::Plugin> make_fs_plugin();

// "read_text_file" refuses a larger file at once rather than hand it whole to the page: far above
// any package.json, and it keeps a stray huge or endless file from costing the host and the web
// process several times its size.
inline constexpr std::size_t max_text_file_size = 8 * 1024 * 1024;

} // namespace quill::plugins

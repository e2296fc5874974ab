#pragma once

#include "FsScope.h"
#include "shell/Plugin.h"

#include <memory>

namespace quill::plugins {

// The "fs" plug-in: "exists" on the event-loop thread, "read_text_file" on the executor, both
// limited by the file-system scope. Its setup step creates the scope over the state file
// "fs-scope.json" in the application's data folder, admits the folders kept by earlier runs and
// places the scope into the shared state (the folder picker adds to it there); its event hook
// admits items dropped onto the main window.
Result<shell::Plugin> make_fs_plugin();

} // namespace quill::plugins

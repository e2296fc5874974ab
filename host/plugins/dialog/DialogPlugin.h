#pragma once

#include "calls/Plugin.h"

namespace quill::shell {
class Invocation;
}

namespace quill::plugins {

// The "dialog" plug-in: "open", the native folder chooser, modal to the main window. The chosen
// folder enters the file-system scope (and its state file) before the page sees the answer.
// Its initialisation script sends the page's alert and confirm to the host as dialog commands.
Result<shell::Plugin> make_dialog_plugin();

// What "open" asks for, read from its options before any dialog is shown.
struct FolderPick {
    bool recursive { false };
};
Result<FolderPick> read_open_options(shell::Invocation const&);

// The initialisation script on its own (init-script.js, embedded by the build), for tests.
extern char const dialog_init_script[];

} // namespace quill::plugins

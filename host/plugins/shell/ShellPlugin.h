#pragma once

#include "shell/Plugin.h"

namespace quill::plugins {

// The "shell" plug-in: "spawn" and "kill" of allow-listed programs whose output streams to a page
// channel, and "open" of web, mail and telephone links with the desktop's default handler. Its
// setup step places the children record into the shared state; its exit hook stops every child
// (and its process group) still recorded. Commands run on the event-loop thread.
Result<shell::Plugin> make_shell_plugin();

} // namespace quill::plugins

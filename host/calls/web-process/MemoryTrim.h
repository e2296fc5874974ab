#pragma once

namespace quill::shell::web_process {

// Starts the thread that gives the web process's free heap memory back once the process has gone
// quiet. Call once, from the web process's main thread.
void start_memory_trim();

} // namespace quill::shell::web_process

#pragma once

#include <sys/types.h>

namespace quill::shell {

// The process groups of the host's children, kept where a signal handler can read them, so that
// a host that crashes takes its children's groups with it.
// Thread-safe; guard and release never run inside a signal handler, kill_guarded_groups may.
void guard_process_group(pid_t pgid);
void release_process_group(pid_t pgid);

// SIGKILL to every guarded group. Async-signal-safe.
void kill_guarded_groups();

// Handlers for SIGSEGV, SIGABRT, SIGBUS, SIGFPE and SIGILL that kill every guarded group and then
// let the signal end the process as it would have. The calling thread (the main thread) gets an
// alternate signal stack, so that a stack overflow there still reaches the handler.
void install_fatal_signal_handlers();

} // namespace quill::shell

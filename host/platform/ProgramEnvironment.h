#pragma once

#include "GRefPtr.h"
#include "GUniquePtr.h"

#include <gio/gio.h>

namespace quill::shell {

// The host asks WebKit's processes, through the environment, for a way of working that suits the
// host (an allocator, CPU painting); those processes inherit the host's own environment. The
// programs that the host starts for the user (children, and applications launched for an address)
// must run as they would have without the host's asks: they get the environment the host was
// started with.
//
// Sets name=value in the host's environment, for WebKit's processes, unless the environment has
// name already: the user's own value stays, and reaches every program as it is. Call it on the
// main thread before any other thread starts and before the first web view.
void set_for_webkit(char const* name, char const* value);

// The host's environment without what set_for_webkit added: for every program the host starts.
// Any thread.
GUniquePtr<char*> program_environment();

// A launch context that gives a launched application program_environment(). Any thread.
GRefPtr<GAppLaunchContext> program_launch_context();

} // namespace quill::shell

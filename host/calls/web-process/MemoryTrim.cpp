// WebKit's processes allocate with the C library's malloc (the host sets Malloc=1), which keeps
// the memory a page frees for its next allocations and gives the system back only the top of
// each heap. After a busy spell (a run of commands, a flood of output) the web process stayed tens
// of MB above what it still used, for good. Once the process has been quiet for a while its free
// pages go back, once per quiet spell, on a thread of its own so that no frame waits for it; the
// thread touches no GTK or WebKit object.
#include "MemoryTrim.h"

#include <glib.h>
#include <malloc.h>
#include <time.h>

namespace quill::shell::web_process {

namespace {

// How often the thread looks, and the share of one CPU below which a look counts as quiet.
constexpr unsigned look_every_seconds = 1;
constexpr double quiet_share = 0.05;

double process_cpu_seconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

gpointer trim_when_quiet(gpointer)
{
    double last = process_cpu_seconds();
    bool busy_since_trim = true;
    for (;;) {
        g_usleep(G_USEC_PER_SEC * look_every_seconds);
        double const now = process_cpu_seconds();
        bool const quiet = now - last < quiet_share * look_every_seconds;
        last = now;
        if (!quiet) {
            busy_since_trim = true;
        } else if (busy_since_trim) {
            malloc_trim(0);
            busy_since_trim = false;
            // The trim's own time is not the page's.
            last = process_cpu_seconds();
        }
    }
    return nullptr;
}

} // namespace

void start_memory_trim()
{
    // It lives as long as the process.
    g_thread_unref(g_thread_new("quill-trim", trim_when_quiet, nullptr));
}

} // namespace quill::shell::web_process

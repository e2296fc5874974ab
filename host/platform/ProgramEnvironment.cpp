/*
 * Records each variable that set_for_webkit adds, so that the environment and launch context built
 * for started programs can strip exactly those again. One mutex guards the list because those
 * builders may run on any thread.
 */
#include "ProgramEnvironment.h"

#include <glib.h>
#include <mutex>
#include <string>
#include <vector>

namespace quill::shell {

namespace {

struct Added {
    std::mutex mutex;
    std::vector<std::string> names; // a handful at most: one per ask of set_for_webkit
};

Added& added()
{
    static Added added;
    return added;
}

} // namespace

void set_for_webkit(char const* name, char const* value)
{
    // A name that is already set is neither changed nor recorded, so the user's own value reaches
    // every started program.
    if (g_getenv(name))
        return;
    g_setenv(name, value, TRUE);
    std::lock_guard lock(added().mutex);
    added().names.emplace_back(name);
}

GUniquePtr<char*> program_environment()
{
    char** environment = g_get_environ();
    std::lock_guard lock(added().mutex);
    for (auto const& name : added().names)
        environment = g_environ_unsetenv(environment, name.c_str());
    return GUniquePtr<char*>(environment);
}

GRefPtr<GAppLaunchContext> program_launch_context()
{
    auto context = adopt_gref(g_app_launch_context_new());
    std::lock_guard lock(added().mutex);
    for (auto const& name : added().names)
        g_app_launch_context_unsetenv(context.get(), name.c_str());
    return context;
}

} // namespace quill::shell

/*
 * Looks for a GPU render node in the DRI directory and, if there is none, asks WebKit for CPU
 * painting.
 */
#include "Painting.h"

#include "GUniquePtr.h"
#include "ProgramEnvironment.h"

#include <glib.h>
#include <string_view>

namespace quill::shell {

Painting painting_for(char const* dri_dir)
{
    GUniquePtr<GDir> dir(g_dir_open(dri_dir, 0, nullptr));
    // A directory that can't be opened counts as having no GPU.
    if (!dir)
        return Painting::Cpu;
    while (char const* name = g_dir_read_name(dir.get())) {
        if (std::string_view(name).starts_with("renderD"))
            return Painting::Gpu;
    }
    return Painting::Cpu;
}

void choose_painting(char const* dri_dir)
{
    if (painting_for(dri_dir) == Painting::Cpu)
        set_for_webkit("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1");
}

} // namespace quill::shell

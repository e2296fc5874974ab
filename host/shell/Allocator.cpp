/*
 * Sets Malloc to 1 in the environment unless already set.
 */
#include "Allocator.h"

#include <glib.h>

namespace quill::shell {

void use_system_allocator()
{
    g_setenv("Malloc", "1", FALSE);
}

} // namespace quill::shell

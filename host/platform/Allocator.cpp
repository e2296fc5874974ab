/*
 * Hands Malloc=1 to WebKit's processes through set_for_webkit.
 */
#include "Allocator.h"

#include "ProgramEnvironment.h"

namespace quill::shell {

void use_system_allocator()
{
    set_for_webkit("Malloc", "1");
}

} // namespace quill::shell

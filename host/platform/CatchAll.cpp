/*
 * Writes a caught failure's one-line report to standard error.
 */
#include "CatchAll.h"

#include <cstdio>

namespace quill::shell {

void report_failure(char const* what_failed, char const* why)
{
    if (why)
        std::fprintf(stderr, "%s: %s\n", what_failed, why);
    else
        std::fprintf(stderr, "%s\n", what_failed);
}

} // namespace quill::shell

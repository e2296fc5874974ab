#include "Fatal.h"

#include <cstdio>
#include <cstdlib>

namespace quill::shell {

void fatal(std::string_view report)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%.*s\n", int(report.size()), report.data());
    std::fflush(stderr);
    // No exit event is delivered and no destructor runs: the loop, web views and children are
    // left as they are, as after any crash of the host.
    std::_Exit(fatal_exit_code);
}

} // namespace quill::shell

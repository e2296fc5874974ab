// A context builder that throws instead of reporting its failure; linked only into the
// throwing-start test program.
#include "startup/Startup.h"

#include <stdexcept>

namespace quill::startup {

Result<context::Context> make_application_context()
{
    throw std::runtime_error("the embedded asset set is unreadable");
}

} // namespace quill::startup

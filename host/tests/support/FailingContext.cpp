// A context builder whose compiled-in version text doesn't parse, so the builder fails the way a
// broken build would; linked only into the failing-start test program.
#include "startup/Startup.h"

namespace quill::startup {

Result<context::Context> make_application_context()
{
    auto broken = context::generated::compiled_config;
    broken.version = "0.1";
    return context::build_context(broken, context::generated::embedded_assets);
}

} // namespace quill::startup

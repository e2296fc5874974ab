/*
 * Builds the application context from compiled-in configuration and embedded assets.
 */
#include "Startup.h"

namespace quill::startup {

Result<context::Context> make_application_context()
{
    return context::build_context(context::generated::compiled_config, context::generated::embedded_assets);
}

} // namespace quill::startup

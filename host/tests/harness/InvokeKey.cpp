// --expose-invoke-key: the page's own world gets this run's invoke key as
// window.__QUILL_TEST_INVOKE_KEY__, so that a test can forge calls the way a page that had stolen
// the key would. The program never does this: its key lives only in the transport's world.
#include "HarnessOptions.h"

#include <nlohmann/json.hpp>

namespace quill::harness {

namespace {

bool expose = false;

bool const registered = (add_option({ "--expose-invoke-key", false, [](std::string const&) -> Result<void> {
                             expose = true;
                             return {};
                         } }),
    add_startup_hook([](startup::Options& options) {
        if (!expose)
            return;
        options.before_build.push_back([](shell::ApplicationBuilder& builder) {
            builder.add_bootstrap_script("window.__QUILL_TEST_INVOKE_KEY__ = " + nlohmann::json(builder.invoke_key()).dump() + ";");
        });
    }),
    true);

} // namespace

} // namespace quill::harness

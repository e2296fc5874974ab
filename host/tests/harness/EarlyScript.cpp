// --early FILE (repeatable): FILE runs in every page's own world at document start, after the
// host's own scripts, so that a bench can note times the page reaches before SCRIPT.js runs.
#include "HarnessOptions.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace quill::harness {

namespace {

std::vector<std::string>& early_scripts()
{
    static std::vector<std::string> scripts;
    return scripts;
}

Result<void> parse_early(std::string const& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return make_error("could not read " + path);
    early_scripts().emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return {};
}

bool const registered = (add_option({ "--early", true, parse_early }),
    add_startup_hook([](startup::Options& options) {
        if (early_scripts().empty())
            return;
        options.before_build.push_back([](shell::ApplicationBuilder& builder) {
            for (auto& script : early_scripts())
                builder.add_bootstrap_script(std::move(script));
        });
    }),
    true);

} // namespace

} // namespace quill::harness

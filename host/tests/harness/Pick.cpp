// --pick DIR (repeatable): folder pickers are answered with the given folders in order, then
// cancelled. Without --pick every picker is cancelled, so no run waits on a dialog nobody sees.
#include "HarnessOptions.h"
#include "PickAnswerer.h"

#include <filesystem>
#include <memory>

namespace quill::harness {

namespace {

std::deque<std::string>& picks()
{
    static std::deque<std::string> folders;
    return folders;
}

Result<void> parse_pick(std::string const& value)
{
    if (value.empty())
        return make_error("needs a folder");
    picks().push_back(std::filesystem::absolute(value).lexically_normal().string());
    return {};
}

void start_answering(startup::Options& options)
{
    options.window_created.push_back([](shell::Application&, GtkWindow*, WebKitWebView*) {
        static std::unique_ptr<PickAnswerer> answerer;
        if (answerer)
            return;
        answerer = std::make_unique<PickAnswerer>(std::move(picks()));
        answerer->start();
    });
}

bool const registered = (add_option({ "--pick", true, parse_pick }), add_startup_hook(start_answering), true);

} // namespace

} // namespace quill::harness

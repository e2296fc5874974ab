// --no-pipe: the program starts without the call pipe, so the page calls through the message
// handler. --report-transports: each call that reaches the host writes
// "quillmere-page-test: <transport> <command>" to standard error, naming the transport that
// carried it.
#include "HarnessOptions.h"

#include <cstdio>

namespace quill::harness {

namespace {

bool no_pipe = false;
bool report = false;

Result<void> set(bool& flag)
{
    flag = true;
    return {};
}

bool const registered = (add_option({ "--no-pipe", false, [](std::string const&) { return set(no_pipe); } }),
    add_option({ "--report-transports", false, [](std::string const&) { return set(report); } }),
    add_startup_hook([](startup::Options& options) {
        options.before_build.push_back([](shell::ApplicationBuilder& builder) {
            if (no_pipe)
                builder.set_web_extensions_dir({});
            if (!report)
                return;
            builder.set_invoke_handler([inner = builder.invoke_handler()](shell::InvokeRequest request, std::shared_ptr<shell::Responder> responder) {
                std::fprintf(stderr, "quillmere-page-test: %s %s\n", request.transport, request.command.c_str());
                inner(std::move(request), std::move(responder));
            });
        });
    }),
    true);

} // namespace

} // namespace quill::harness

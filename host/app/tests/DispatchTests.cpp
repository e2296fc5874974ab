/*
 * Checks that dispatch turns an exception from the handler into a rejection carrying its message,
 * and that the same application still serves the next call.
 */
#include "app/Application.h"
#include "calls/testing/TestDoubles.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <stdexcept>

using namespace quill;

namespace {

// Only the command is set; every other field keeps its default.
shell::InvokeRequest call(std::string command)
{
    shell::InvokeRequest request;
    request.command = std::move(command);
    return request;
}

// The application itself: its build needs a display (the test session has one).
TEST(Dispatch, ACommandThatThrowsIsRejectedAndTheNextCallIsServed)
{
    // build() calls fatal when GTK can't start, so the test skips instead.
    if (!gtk_init_check(nullptr, nullptr))
        GTEST_SKIP() << "no display";
    auto builder = shell::ApplicationBuilder::create();
    ASSERT_TRUE(builder.is_ok());
    builder.value().set_invoke_handler([](shell::InvokeRequest request, std::shared_ptr<shell::Responder> responder) {
        if (request.command == "plugin:test|throw")
            throw std::runtime_error("broken handler");
        responder->resolve(request.command);
    });
    // An empty context makes no windows and run() is never called, so dispatch is driven directly,
    // without the event loop.
    auto app = std::move(builder.value()).build({});
    ASSERT_TRUE(app.is_ok()) << app.error().message;

    auto thrown = std::make_shared<quill::testing::RecordingResponder>();
    app.value()->dispatch(call("plugin:test|throw"), thrown);
    EXPECT_EQ(thrown->kind(), "error");
    // The exception's what() text is appended to dispatch's fixed prefix.
    EXPECT_EQ(thrown->value(), "the command failed: broken handler");

    auto next = std::make_shared<quill::testing::RecordingResponder>();
    app.value()->dispatch(call("plugin:test|echo"), next);
    EXPECT_EQ(next->value(), "plugin:test|echo");
}

} // namespace

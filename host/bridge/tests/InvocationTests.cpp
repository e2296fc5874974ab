/*
 * Tests Invocation's typed argument readers on their own, with no bridge. Each test builds an
 * fs|exists invocation from given JSON arguments and a make_channel that turns a channel reference
 * into a NullChannel carrying the parsed id. Good arguments are checked for the value read. Each
 * bad argument is checked for its exact error text, which names the argument, the command, and the
 * reason.
 */
#include "calls/Invocation.h"
#include "calls/testing/TestDoubles.h"

#include <gtest/gtest.h>

using namespace quill;
using namespace quill::shell;

namespace {

using quill::testing::NullChannel;

// The command name set here appears in every expected error message.
Invocation invocation_with(nlohmann::json args)
{
    Invocation invocation;
    invocation.plugin = "fs";
    invocation.command = "exists";
    invocation.args = std::move(args);
    invocation.make_channel = [](std::string_view reference) -> Result<std::shared_ptr<Channel>> {
        // Skips the 12 characters of "__CHANNEL__:" and parses the rest. This relies on
        // channel_arg rejecting a bad prefix or id before calling it, since stoul would throw on
        // the malformed references in the error cases.
        auto id = static_cast<std::uint32_t>(std::stoul(std::string(reference.substr(12))));
        return std::shared_ptr<Channel>(std::make_shared<NullChannel>(id));
    };
    return invocation;
}

} // namespace

TEST(InvocationArgs, ReadsWellTypedArguments)
{
    auto invocation = invocation_with({ { "path", "/a" }, { "paths", nlohmann::json::array({ "/a", "b" }) }, { "options", { { "directory", true } } }, { "pid", 42 } });
    EXPECT_EQ(invocation.string_arg("path").value(), "/a");
    EXPECT_EQ(invocation.string_list_arg("paths").value(), (std::vector<std::string> { "/a", "b" }));
    EXPECT_EQ(invocation.object_arg("options").value()["directory"], true);
    EXPECT_EQ(invocation.u32_arg("pid").value(), 42u);
    // A missing key gives an empty optional rather than an error.
    EXPECT_FALSE(invocation.optional_arg("missing").has_value());
    EXPECT_EQ(invocation.optional_arg("path").value(), "/a");
}

struct ArgErrorCase {
    char const* label;
    nlohmann::json args;
    // Performs one read and returns its error, so the test compares only the message text.
    std::function<Error(Invocation const&)> read;
    char const* message;
};

class InvocationArgError : public ::testing::TestWithParam<ArgErrorCase> { };

TEST_P(InvocationArgError, NamesCommandArgumentAndReason)
{
    auto invocation = invocation_with(GetParam().args);
    EXPECT_EQ(GetParam().read(invocation).message, GetParam().message);
}

// Wraps a reader member function and an argument name. A successful read yields "<no error>",
// which makes the message comparison fail.
template<typename T>
std::function<Error(Invocation const&)> reader(Result<T> (Invocation::*read)(std::string_view) const, char const* name)
{
    return [=](Invocation const& invocation) {
        auto result = (invocation.*read)(name);
        return result.is_error() ? result.error() : Error { "<no error>" };
    };
}

// 4294967296 is one more than the largest u32 and must be refused, both as a plain u32 and as a
// channel id. An empty id and a signed id are refused as invalid channel IDs, while a misspelled
// prefix is refused as an invalid channel string.
INSTANTIATE_TEST_SUITE_P(Cases, InvocationArgError,
    ::testing::Values(
        ArgErrorCase { "missing", nlohmann::json::object(), reader(&Invocation::string_arg, "path"),
            "invalid args `path` for command `exists`: missing required key path" },
        ArgErrorCase { "wrong_type", { { "path", 5 } }, reader(&Invocation::string_arg, "path"),
            "invalid args `path` for command `exists`: invalid type: integer `5`, expected a string" },
        ArgErrorCase { "list_item", { { "paths", nlohmann::json::array({ "a", false }) } }, reader(&Invocation::string_list_arg, "paths"),
            "invalid args `paths` for command `exists`: invalid type: boolean `false`, expected a string" },
        ArgErrorCase { "list_not_list", { { "paths", "a" } }, reader(&Invocation::string_list_arg, "paths"),
            "invalid args `paths` for command `exists`: invalid type: string \"a\", expected a sequence" },
        ArgErrorCase { "object", { { "options", nullptr } }, reader(&Invocation::object_arg, "options"),
            "invalid args `options` for command `exists`: invalid type: null, expected a map" },
        ArgErrorCase { "u32_negative", { { "pid", -1 } }, reader(&Invocation::u32_arg, "pid"),
            "invalid args `pid` for command `exists`: invalid value: integer `-1`, expected u32" },
        ArgErrorCase { "u32_too_big", { { "pid", 4294967296ull } }, reader(&Invocation::u32_arg, "pid"),
            "invalid args `pid` for command `exists`: invalid value: integer `4294967296`, expected u32" },
        ArgErrorCase { "channel_prefix", { { "onEvent", "__CHANEL__:5" } }, reader(&Invocation::channel_arg, "onEvent"),
            "invalid args `onEvent` for command `exists`: invalid channel string" },
        ArgErrorCase { "channel_not_number", { { "onEvent", "__CHANNEL__:x1" } }, reader(&Invocation::channel_arg, "onEvent"),
            "invalid args `onEvent` for command `exists`: invalid channel ID" },
        ArgErrorCase { "channel_empty", { { "onEvent", "__CHANNEL__:" } }, reader(&Invocation::channel_arg, "onEvent"),
            "invalid args `onEvent` for command `exists`: invalid channel ID" },
        ArgErrorCase { "channel_too_big", { { "onEvent", "__CHANNEL__:4294967296" } }, reader(&Invocation::channel_arg, "onEvent"),
            "invalid args `onEvent` for command `exists`: invalid channel ID" },
        ArgErrorCase { "channel_signed", { { "onEvent", "__CHANNEL__:-1" } }, reader(&Invocation::channel_arg, "onEvent"),
            "invalid args `onEvent` for command `exists`: invalid channel ID" }),
    [](auto const& info) { return std::string(info.param.label); });

// 4294967295, the largest u32, is accepted and passed to make_channel unchanged.
TEST(InvocationArgs, ChannelReferenceBecomesChannelWithItsId)
{
    auto invocation = invocation_with({ { "onEvent", "__CHANNEL__:4294967295" } });
    auto channel = invocation.channel_arg("onEvent");
    ASSERT_TRUE(channel.is_ok()) << channel.error().message;
    EXPECT_EQ(channel.value()->id(), 4294967295u);
}

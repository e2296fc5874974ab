/*
 * Drives the path plug-in through invoke with a table of command cases, each expecting one answer
 * given during the call: either a JSON value or, when marked by a leading "!", the exact rejection
 * text. A separate test checks resolve_directory against the real home folder and that an unlisted
 * command is declined without any answer.
 */
#include "calls/testing/TestDoubles.h"
#include "plugins/path/PathPlugin.h"

#include <glib.h>
#include <gtest/gtest.h>

using namespace quill;
using namespace quill::testing;

namespace {

struct CommandCase {
    char const* name;
    char const* command;
    nlohmann::json args;
    nlohmann::json answer; // a string starting with "!" is the expected rejection
};

class PathCommands : public ::testing::TestWithParam<CommandCase> { };

TEST_P(PathCommands, AnswerOnTheLoopThread)
{
    auto plugin = plugins::make_path_plugin().release_value();
    FakeApp app;
    auto call = invoke(plugin, app, GetParam().command, GetParam().args);
    // Handled, with one answer right after invoke, shows the reply was given inside the handler
    // call, before any loop runs.
    ASSERT_EQ(call.outcome, shell::CommandOutcome::Handled);
    ASSERT_EQ(call.responder->answers(), 1);
    auto answer = call.responder->wait();
    auto const& expected = GetParam().answer;
    // The "!" marker is stripped before the rejection text is compared.
    if (expected.is_string() && expected.get<std::string>().starts_with("!"))
        EXPECT_EQ(rejection(answer), expected.get<std::string>().substr(1));
    else
        EXPECT_EQ(std::get<nlohmann::json>(*answer), expected);
}

// Each case's name becomes its test-name suffix, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, PathCommands,
    ::testing::Values(
        CommandCase { "join", "join", { { "paths", { "/work/app/", "package.json" } } }, "/work/app/package.json" },
        CommandCase { "join_not_a_list", "join", { { "paths", "/work" } }, "!invalid args `paths` for command `join`: invalid type: string \"/work\", expected a sequence" },
        CommandCase { "join_missing", "join", nlohmann::json::object(), "!invalid args `paths` for command `join`: missing required key paths" },
        CommandCase { "normalize", "normalize", { { "path", "/a/./b/../c//" } }, "/a/c" },
        CommandCase { "basename_ext", "basename", { { "path", "/a/package.json" }, { "ext", ".json" } }, "package" },
        CommandCase { "basename_bad_ext", "basename", { { "path", "/a/b" }, { "ext", 1 } }, "!invalid args `ext` for command `basename`: expected a string" },
        CommandCase { "dirname", "dirname", { { "path", "/a/b" } }, "/a" },
        CommandCase { "extname", "extname", { { "path", "/a/b.tar.gz" } }, "gz" },
        CommandCase { "is_absolute", "is_absolute", { { "path", "a/b" } }, false },
        CommandCase { "resolve_absolute", "resolve", { { "paths", { "/srv", "x", "../y" } } }, "/srv/y" },
        CommandCase { "resolve_directory_unknown", "resolve_directory", { { "directory", "attic" } }, "!unknown base directory: attic" }),
    [](auto const& info) { return std::string(info.param.name); });

TEST(PathPlugin, ResolveDirectoryJoinsTheUsersFolder)
{
    auto plugin = plugins::make_path_plugin().release_value();
    FakeApp app;
    // "work/../notes" normalises to "notes" once joined to the home folder.
    auto answer = invoke(plugin, app, "resolve_directory", { { "directory", "home" }, { "path", "work/../notes" } }).responder->wait();
    EXPECT_EQ(std::get<nlohmann::json>(*answer), std::string(g_get_home_dir()) + "/notes");
    // "temp_dir" is not in the plug-in's list, so it is declined and the responder stays
    // unanswered.
    auto unknown = invoke(plugin, app, "temp_dir", nlohmann::json::object());
    EXPECT_EQ(unknown.outcome, shell::CommandOutcome::UnknownCommand);
    EXPECT_EQ(unknown.responder->answers(), 0);
}

} // namespace

/*
 * Tests match_spawn_allow_list and ShellScopeEntry::from_scope_value against a fixed fifteen-name
 * list shaped like the shipped spawn scope. The matcher takes a program name, a sidecar flag,
 * arguments, the command-scope entries and then the global entries. The tests show that names must
 * match exactly, that the entry's cmd is what gets started, that the first entry with the name
 * decides, and that command entries are searched before global ones.
 */
#include "bridge/ShellScope.h"
#include "platform/testing/CaseNames.h"

#include <gtest/gtest.h>

using namespace quill;
using namespace quill::bridge;

namespace {

// Each entry uses the name as its cmd, lets any arguments through, and is not a sidecar.
std::vector<ShellScopeEntry> entries(std::initializer_list<char const*> names)
{
    std::vector<ShellScopeEntry> list;
    for (auto const* name : names)
        list.push_back({ name, name, true, false });
    return list;
}

std::vector<ShellScopeEntry> const allow_list = entries({ "npm", "npm.cmd", "pnpm", "pnpm.cmd", "yarn", "yarn.cmd", "bun",
    "bun.exe", "git", "code", "code.cmd", "npx", "npx.cmd", "cmd", "sh" });

} // namespace

struct RefusedCase {
    char const* program;
};

class RefusedProgram : public testing::TestWithParam<RefusedCase> { };

TEST_P(RefusedProgram, IsRefusedWithItsName)
{
    // Every refusal names the requested program at the end of a fixed message.
    auto result = match_spawn_allow_list(GetParam().program, false, { "run" }, allow_list, {});
    ASSERT_TRUE(result.is_error());
    EXPECT_EQ(result.error().message, std::string("program not allowed on the configured shell scope: ") + GetParam().program);
}

// Each case differs from a listed name only by case, extension, a path, a space or emptiness, and
// none is admitted.
INSTANTIATE_TEST_SUITE_P(NotExactlyAnEntry, RefusedProgram,
    testing::Values(RefusedCase { "NPM.cmd" }, RefusedCase { "npm.exe" }, RefusedCase { "/usr/bin/npm" }, RefusedCase { " npm" },
        RefusedCase { "npm " }, RefusedCase { "node" }, RefusedCase { "" }),
    [](auto const& info) { return quill::testing_support::case_name(info.index, info.param.program); });

TEST(SpawnAllowList, AdmitsExactNameWithArgumentsUnchanged)
{
    // Arguments pass through untouched, shell operators included, when the entry allows any
    // arguments.
    auto result = match_spawn_allow_list("cmd", false, { "/C", "echo hi && dir" }, allow_list, {});
    ASSERT_TRUE(result.is_ok()) << result.error().message;
    EXPECT_EQ(result.value().command, "cmd");
    EXPECT_EQ(result.value().args, (std::vector<std::string> { "/C", "echo hi && dir" }));

    auto bare = match_spawn_allow_list("git", false, {}, allow_list, {});
    ASSERT_TRUE(bare.is_ok());
    // Zero arguments are admitted and come back as an empty list.
    EXPECT_TRUE(bare.value().args.empty());
}

TEST(SpawnAllowList, StartsTheEntryCommandNotTheName)
{
    std::vector<ShellScopeEntry> list { { "editor", "/usr/bin/code", true, false } };
    auto result = match_spawn_allow_list("editor", false, { "." }, list, {});
    ASSERT_TRUE(result.is_ok());
    // The command to start comes from the entry's cmd, not from the requested name.
    EXPECT_EQ(result.value().command, "/usr/bin/code");
}

TEST(SpawnAllowList, SidecarRequestRefusedBeforeSearching)
{
    // Even an entry marked as a sidecar does not admit a sidecar request.
    std::vector<ShellScopeEntry> list { { "helper", "helper", true, true } };
    auto result = match_spawn_allow_list("helper", true, {}, list, {});
    ASSERT_TRUE(result.is_error());
    EXPECT_EQ(result.error().message, "program not allowed on the configured shell scope: helper");
}

TEST(SpawnAllowList, SidecarEntryDoesNotAdmitPlainProgram)
{
    std::vector<ShellScopeEntry> list { { "helper", "helper", true, true } };
    // A sidecar entry is skipped for a plain request, so the name is refused.
    EXPECT_TRUE(match_spawn_allow_list("helper", false, {}, list, {}).is_error());
}

TEST(SpawnAllowList, FirstMatchDecidesEvenWhenItRefuses)
{
    // The first "tool" admits no arguments; the second would, but is never looked at.
    std::vector<ShellScopeEntry> list { { "tool", "first", false, false }, { "tool", "second", true, false } };
    EXPECT_TRUE(match_spawn_allow_list("tool", false, { "x" }, list, {}).is_error());
    auto bare = match_spawn_allow_list("tool", false, {}, list, {});
    ASSERT_TRUE(bare.is_ok());
    // With no arguments the first entry admits the call, and its cmd is the one started.
    EXPECT_EQ(bare.value().command, "first");
}

TEST(SpawnAllowList, GlobalEntriesFollowCommandEntries)
{
    std::vector<ShellScopeEntry> command { { "a", "from-command", true, false } };
    std::vector<ShellScopeEntry> global { { "a", "from-global", true, false }, { "b", "b-global", true, false } };
    // "a" exists in both lists and the command entry wins; "b" exists only in the global list and
    // is still found there.
    EXPECT_EQ(match_spawn_allow_list("a", false, {}, command, global).value().command, "from-command");
    EXPECT_EQ(match_spawn_allow_list("b", false, {}, command, global).value().command, "b-global");
}

TEST(ShellScopeEntryConversion, ReadsFieldsAndRejectsBadValues)
{
    // sidecar is absent here and reads as false.
    auto entry = ShellScopeEntry::from_scope_value({ { "name", "npm" }, { "cmd", "npm" }, { "args", true } });
    ASSERT_TRUE(entry.is_ok());
    EXPECT_EQ(entry.value().name, "npm");
    EXPECT_TRUE(entry.value().any_args);
    EXPECT_FALSE(entry.value().sidecar);

    // A bare string, a missing name, a non-string cmd and a non-boolean sidecar are each rejected.
    EXPECT_TRUE(ShellScopeEntry::from_scope_value("npm").is_error());
    EXPECT_TRUE(ShellScopeEntry::from_scope_value({ { "cmd", "npm" } }).is_error());
    EXPECT_TRUE(ShellScopeEntry::from_scope_value({ { "name", "npm" }, { "cmd", 3 } }).is_error());
    EXPECT_TRUE(ShellScopeEntry::from_scope_value({ { "name", "npm" }, { "cmd", "npm" }, { "sidecar", "yes" } }).is_error());
}

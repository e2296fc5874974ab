/*
 * Drives the bridge's admission path end to end. Each test builds a Fixture whose Authority holds
 * the compiled capability set, registers recording plug-ins and the bridge's channel plug-in on a
 * FakeApp, then sends an InvokeRequest through Bridge::handle with a RecordingResponder. The
 * parameterised Admission suite requires exactly one answer per request: either the named plug-in
 * command ran, or the expected error text came back, and an ACL refusal must never reach a
 * plug-in. Separate tests cover wrong invoke keys (dropped with one log line and no answer), held
 * channel messages fetched once, the spawn command scope, over-deep arguments, and large bodies
 * parsed off the main loop.
 */
#include "bridge/Bridge.h"
#include "bridge/CompiledCapabilities.h"
#include "bridge/ShellScope.h"
#include "calls/Invocation.h"
#include "calls/testing/TestDoubles.h"

#include <gtest/gtest.h>

using namespace quill;
using namespace quill::bridge;
using namespace quill::testing;

namespace {

// Invoke key shared by the FakeApp and by every request built by request(). The drop tests replace
// it on the request to take the wrong-key path.
constexpr char const* key = "0123456789abcdefghij";

// One record for each call that got into a recording handler. An empty list proves admission
// stopped the call before any plug-in code ran.
struct Seen {
    std::string plugin;
    std::string command;
    // The scope ids the bridge attached to the invocation, copied as they arrived.
    std::vector<std::uint64_t> scope_ids;
};

// Plug-ins that read their arguments with the real readers and record what reached them.
struct Fixture {
    // Built from the generated capability set, so these tests check the grants that ship rather
    // than a hand-made set.
    std::shared_ptr<Authority> authority = std::make_shared<Authority>(compiled_capability_set());
    // Shared with the bridge, so a test can hold a message directly and then fetch it through a
    // bridge call.
    std::shared_ptr<HeldMessages> held = std::make_shared<HeldMessages>();
    std::shared_ptr<Bridge> bridge = std::make_shared<Bridge>(authority, held);
    FakeApp app { key };
    // Filled in call order by the recording handlers; ok cases expect exactly one entry.
    std::vector<Seen> seen;

    Fixture()
    {
        // Builds a plug-in whose handler returns UnknownCommand for any name outside known. The
        // bridge then produces its own "not found" text instead of the handler answering. The
        // handlers capture this, so a Fixture must stay where it was constructed.
        auto recording = [this](char const* name, std::vector<std::string> known) {
            shell::Plugin plugin;
            plugin.name = name;
            // name and known are captured by value because the handler outlives the call to
            // recording.
            plugin.command_handler = [this, name, known](shell::Invocation& invocation) {
                if (std::find(known.begin(), known.end(), invocation.command) == known.end())
                    return shell::CommandOutcome::UnknownCommand;
                // Recorded before any argument is read, so a call that is dispatched but then
                // fails an argument reader still shows up here.
                seen.push_back({ name, invocation.command, invocation.scope_ids });
                if (invocation.command == "spawn") {
                    // spawn reads onEvent through the real channel reader, so a malformed channel
                    // reference is rejected with the reader's own message.
                    auto channel = invocation.channel_arg("onEvent");
                    if (channel.is_error()) {
                        invocation.responder->reject(channel.error().message);
                        return shell::CommandOutcome::Handled;
                    }
                }
                // Only exists reads an argument. Every other command gets an ok empty string and
                // resolves true, which is why shell|kill with an empty body counts as ok.
                auto path = invocation.command == "exists" ? invocation.string_arg("path") : Result<std::string>(std::string());
                if (path.is_error())
                    invocation.responder->reject(path.error().message);
                else
                    invocation.responder->resolve(true);
                // Returned after both resolve and reject, so the handler's answer is the only one;
                // the test checks answers() is 1.
                return shell::CommandOutcome::Handled;
            };
            return plugin;
        };
        // os|platform and dialog|message are known to their plug-ins, so when those cases are
        // refused the refusal comes from the ACL, not from an unknown command.
        app.add(recording("os", { "platform" }));
        app.add(recording("shell", { "spawn", "kill" }));
        app.add(recording("dialog", { "open", "message" }));
        app.add(recording("fs", { "exists", "read_text_file" }));
        // The channel plug-in serves the __QUILL_CHANNEL__ fetch command. Its setup must succeed
        // on this app before it is added.
        auto channel = bridge->channel_plugin(bridge);
        EXPECT_TRUE(channel.setup(app).is_ok());
        app.add(std::move(channel));
    }

    // A fresh responder per call, returned so a test can inspect the answer or wait for it when
    // the answer arrives later.
    std::shared_ptr<RecordingResponder> call(shell::InvokeRequest request)
    {
        auto responder = std::make_shared<RecordingResponder>();
        bridge->handle(std::move(request), responder);
        return responder;
    }
};

// Window and webview are both "main", the single label every compiled grant allows. No remote_url
// is set, so the call is local. The default body "{}" means no arguments.
shell::InvokeRequest request(std::string command, std::string body = "{}")
{
    shell::InvokeRequest request;
    request.command = std::move(command);
    request.invoke_key = key;
    request.body = std::move(body);
    request.window_label = "main";
    request.webview_label = "main";
    return request;
}

struct AdmissionCase {
    // Becomes the test name through the INSTANTIATE_TEST_SUITE_P name generator.
    char const* label;
    shell::InvokeRequest request;
    char const* kind; // "ok" or "error"
    char const* answer; // the error text, or the plug-in|command that must have run
};

// Sets both labels together, so refusals in these cases come from the label alone.
shell::InvokeRequest with_window(shell::InvokeRequest request, char const* label)
{
    request.window_label = label;
    request.webview_label = label;
    return request;
}

// Setting remote_url turns the call remote. Every compiled grant is local, so the cases built with
// this expect an ACL refusal.
shell::InvokeRequest remote(shell::InvokeRequest request)
{
    request.remote_url = "https://example.com/page.html";
    return request;
}

} // namespace

class Admission : public ::testing::TestWithParam<AdmissionCase> { };

TEST_P(Admission, AnswersAsTheRulesSay)
{
    Fixture fixture;
    auto const& expected = GetParam();
    auto responder = fixture.call(expected.request);
    // Every case must be answered by the time handle returns; none of them waits on the loop.
    ASSERT_TRUE(responder->answered());
    EXPECT_EQ(responder->answers(), 1);
    // The answer's JSON is printed when the kind differs, to show which error or value came back.
    EXPECT_EQ(responder->kind(), expected.kind) << responder->value().dump();
    if (std::string(expected.kind) == "error") {
        EXPECT_EQ(responder->value(), expected.answer);
    } else {
        // Ok cases are compared as "plugin|command" against the one recorded call, so the right
        // handler ran exactly once.
        ASSERT_EQ(fixture.seen.size(), 1u);
        EXPECT_EQ(fixture.seen[0].plugin + "|" + fixture.seen[0].command, expected.answer);
    }
    // Any expected ACL refusal must leave seen empty. The streamed text names the plug-in that was
    // wrongly reached.
    if (std::string(expected.answer).ends_with("not allowed by ACL")) {
        EXPECT_TRUE(fixture.seen.empty()) << "a refused call reached " << fixture.seen[0].plugin;
    }
}

// Error texts are compared whole, so any wording change in the bridge or the argument readers must
// be copied here. A local "quit" is not found, but a remote one is refused by the ACL first.
// "Main" is refused, so window labels are case sensitive. fetch needs no grant, so its errors come
// from the channel plug-in.
INSTANTIATE_TEST_SUITE_P(Cases, Admission,
    ::testing::Values(
        AdmissionCase { "granted_exists", request("plugin:fs|exists", R"({"path":"/tmp"})"), "ok", "fs|exists" },
        AdmissionCase { "granted_read", request("plugin:fs|read_text_file", R"({"path":"/tmp/a"})"), "ok", "fs|read_text_file" },
        AdmissionCase { "granted_dialog_open", request("plugin:dialog|open", R"({"options":{}})"), "ok", "dialog|open" },
        AdmissionCase { "granted_kill", request("plugin:shell|kill", R"({"cmd":"killChild","pid":1})"), "ok", "shell|kill" },
        AdmissionCase { "empty_body_is_empty_args", request("plugin:shell|kill", ""), "ok", "shell|kill" },
        AdmissionCase { "dialog_message", request("plugin:dialog|message", R"({"message":"hi"})"), "error",
            "Command plugin:dialog|message not allowed by ACL" },
        AdmissionCase { "os_command", request("plugin:os|platform"), "error", "Command plugin:os|platform not allowed by ACL" },
        AdmissionCase { "shell_execute", request("plugin:shell|execute"), "error", "Command plugin:shell|execute not allowed by ACL" },
        AdmissionCase { "fs_write", request("plugin:fs|write_text_file"), "error", "Command plugin:fs|write_text_file not allowed by ACL" },
        AdmissionCase { "unknown_plugin", request("plugin:tray|new"), "error", "plugin tray not found" },
        AdmissionCase { "unknown_command", request("plugin:fs|stat", R"({"path":"/tmp"})"), "error", "Command stat not found" },
        AdmissionCase { "application_command", request("quit"), "error", "Command quit not found" },
        AdmissionCase { "application_command_remote", remote(request("quit")), "error", "Command quit not allowed by ACL" },
        AdmissionCase { "wrong_window", with_window(request("plugin:fs|exists", R"({"path":"/tmp"})"), "settings"), "error",
            "Command plugin:fs|exists not allowed by ACL" },
        AdmissionCase { "window_label_case", with_window(request("plugin:fs|exists", R"({"path":"/tmp"})"), "Main"), "error",
            "Command plugin:fs|exists not allowed by ACL" },
        AdmissionCase { "remote_origin", remote(request("plugin:fs|exists", R"({"path":"/tmp"})")), "error",
            "Command plugin:fs|exists not allowed by ACL" },
        AdmissionCase { "missing_argument", request("plugin:fs|exists", "{}"), "error",
            "invalid args `path` for command `exists`: missing required key path" },
        AdmissionCase { "wrong_argument_type", request("plugin:fs|exists", R"({"path":7})"), "error",
            "invalid args `path` for command `exists`: invalid type: integer `7`, expected a string" },
        AdmissionCase { "arguments_not_object", request("plugin:fs|exists", R"(["/tmp"])"), "error",
            "invalid args for command `exists`: the arguments must be one JSON object" },
        AdmissionCase { "channel_string", request("plugin:shell|spawn", R"({"program":"sh","onEvent":"CHANNEL:1"})"), "error",
            "invalid args `onEvent` for command `spawn`: invalid channel string" },
        AdmissionCase { "channel_id", request("plugin:shell|spawn", R"({"program":"sh","onEvent":"__CHANNEL__:12a"})"), "error",
            "invalid args `onEvent` for command `spawn`: invalid channel ID" },
        AdmissionCase { "fetch_unknown_number", request("plugin:__QUILL_CHANNEL__|fetch", R"({"id":99})"), "error",
            "no held channel message 99" },
        AdmissionCase { "fetch_bad_number", request("plugin:__QUILL_CHANNEL__|fetch", R"({"id":"x"})"), "error",
            "invalid args `id` for command `fetch`: invalid type: string \"x\", expected u32" }),
    [](auto const& info) { return std::string(info.param.label); });

// A wrong key gets no answer and reaches no plug-in. It leaves exactly one stderr line, and that
// line contains neither the expected nor the given key.
TEST(AdmissionDrop, WrongInvokeKeyIsDroppedWithOneLineNamingNeitherKey)
{
    Fixture fixture;
    auto call = request("plugin:fs|exists", R"({"path":"/tmp"})");
    call.invoke_key = "ZZZZZZZZZZZZZZZZZZZZ";
    ::testing::internal::CaptureStderr();
    auto responder = fixture.call(call);
    auto output = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(responder->answered());
    EXPECT_TRUE(fixture.seen.empty());
    // Counting newlines pins the log to a single line.
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    EXPECT_EQ(output.find(key), std::string::npos);
    EXPECT_EQ(output.find("ZZZZZZZZZZZZZZZZZZZZ"), std::string::npos);
}

TEST(AdmissionChannels, FetchPassesWithoutGrantAndTakesTheHeldMessageOnce)
{
    Fixture fixture;
    // hold returns the number a fetch must name. The 9000-byte payload checks that a large message
    // comes back whole.
    auto number = fixture.held->hold({ { "event", "Stdout" }, { "payload", std::string(9000, 'a') } });
    auto first = fixture.call(request("plugin:__QUILL_CHANNEL__|fetch", R"({"id":)" + std::to_string(number) + "}"));
    EXPECT_EQ(first->kind(), "ok");
    EXPECT_EQ(first->value()["payload"].get<std::string>().size(), 9000u);
    // Zero held messages after the first fetch shows that fetching removes the message, so the
    // second fetch below must fail.
    EXPECT_EQ(fixture.held->size(), 0u);
    auto again = fixture.call(request("plugin:__QUILL_CHANNEL__|fetch", R"({"id":)" + std::to_string(number) + "}"));
    EXPECT_EQ(again->kind(), "error");
}

// Checks that a spawn call carries command scope id 1 and that converting it as ShellScopeEntry
// yields the compiled allow list in order, with an empty global scope for shell.
TEST(AdmissionScopes, SpawnCarriesScopeOneAndItsFifteenEntriesInOrder)
{
    Fixture fixture;
    shell::Invocation invocation;
    std::vector<std::uint64_t> ids;
    shell::Plugin shell_plugin;
    shell_plugin.name = "shell";
    std::vector<std::string> names;
    // Captures the locals by reference and copies what arrives, so the checks run after handle
    // returns.
    shell_plugin.command_handler = [&](shell::Invocation& call) {
        ids = call.scope_ids;
        auto scope = call.command_scope<ShellScopeEntry>();
        EXPECT_TRUE(scope.is_ok()) << scope.error().message;
        for (auto const& entry : scope.value().allow)
            names.push_back(entry.name);
        // The shell plug-in has no global scope in the compiled set, so this must convert to an
        // empty allow list rather than an error.
        auto global = call.global_scope<ShellScopeEntry>();
        EXPECT_TRUE(global.is_ok() && global.value().allow.empty());
        call.responder->resolve(nullptr);
        return shell::CommandOutcome::Handled;
    };
    // A second app holding only this shell plug-in, attached to the fixture's bridge.
    FakeApp app { key };
    app.add(std::move(shell_plugin));
    fixture.bridge->attach(app);
    auto responder = std::make_shared<RecordingResponder>();
    fixture.bridge->handle(request("plugin:shell|spawn", R"({"program":"git"})"), responder);
    EXPECT_EQ(responder->kind(), "ok");
    // Id 1 is the single command scope in the compiled set, the one tied to plugin:shell|spawn.
    EXPECT_EQ(ids, (std::vector<std::uint64_t> { 1 }));
    // Order matters: the allow list is matched first entry first.
    EXPECT_EQ(names, (std::vector<std::string> { "npm", "npm.cmd", "pnpm", "pnpm.cmd", "yarn", "yarn.cmd", "bun", "bun.exe", "git",
                         "code", "code.cmd", "npx", "npx.cmd", "cmd", "sh" }));
}

// After 1000 wrong-key calls, a use_count of 1 shows the bridge kept no reference to the
// responder, and it never answered.
TEST(AdmissionDrop, NothingIsKeptOfAWrongKeyCall)
{
    Fixture fixture;
    auto responder = std::make_shared<RecordingResponder>();
    auto call = request("plugin:fs|exists", R"({"path":"/tmp"})");
    call.invoke_key = "ZZZZZZZZZZZZZZZZZZZZ";
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 1000; ++i)
        fixture.bridge->handle(call, responder);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(responder.use_count(), 1);
    EXPECT_FALSE(responder->answered());
}

// 100000 opening brackets nest far past 64 levels. The call must be rejected with the command and
// argument named, reach no handler, and leave the bridge able to answer the next call normally.
TEST(AdmissionArguments, ATooDeepArgumentRejectsNamingCommandAndArgumentAndTheBridgeServesOn)
{
    Fixture fixture;
    std::string deep = std::string(100000, '[') + std::string(100000, ']');
    auto refused = fixture.call(request("plugin:fs|exists", R"({"path":)" + deep + "}"));
    // Waits up to ten seconds while running the default GLib main context, because the answer may
    // be delivered on the loop rather than inside handle.
    ASSERT_TRUE(refused->wait(std::chrono::seconds(10), g_main_context_default()));
    EXPECT_EQ(refused->kind(), "error");
    EXPECT_EQ(refused->value(), "invalid args `path` for command `exists`: nested more than 64 levels deep");
    EXPECT_TRUE(fixture.seen.empty());
    EXPECT_EQ(fixture.call(request("plugin:fs|exists", R"({"path":"/tmp"})"))->kind(), "ok");
}

TEST(AdmissionArguments, ALongBodyIsParsedOffTheLoopAndStillAnswers)
{
    Fixture fixture;
    // The path alone is off_loop_parse_size bytes, so the whole body is longer than that. handle
    // returns before answering, and wait runs the default main context until the answer lands.
    std::string path(off_loop_parse_size, 'a');
    auto responder = fixture.call(request("plugin:fs|exists", R"({"path":")" + path + R"("})"));
    EXPECT_FALSE(responder->answered());
    auto answer = responder->wait(std::chrono::seconds(10), g_main_context_default());
    ASSERT_TRUE(answer);
    EXPECT_EQ(responder->kind(), "ok");
    ASSERT_EQ(fixture.seen.size(), 1u);
}

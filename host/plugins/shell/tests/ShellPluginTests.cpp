/*
 * Tests the shell plugin through its command handler. The fixture builds the plugin, runs its
 * setup against a FakeApp and fetches the ChildrenRecord it put into the app state. It then sends
 * each command as an Invocation checked against the real compiled capability set under scope id 1.
 * Answers land on a RecordingResponder, and child events on a RecordingChannel, either one shared
 * channel or a fresh one per call. Cases cover refused spawns, streamed output and termination,
 * kill on unknown and repeated pids, the exit hook stopping children and grandchildren, thread
 * cleanup after many children, a spawn whose threads can't start, and open refusing non-link
 * paths.
 */
#include "plugins/shell/ChildrenRecord.h"
#include "plugins/shell/ShellPlugin.h"
#include "plugins/shell/tests/ShellTestSupport.h"

#include "bridge/Authority.h"
#include "bridge/CompiledCapabilities.h"
#include "calls/App.h"
#include "calls/Invocation.h"
#include "calls/testing/TestDoubles.h"
#include "platform/testing/NoRoomForThreads.h"

#include <csignal>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <sys/wait.h>
#include <thread>

using namespace quill;
using nlohmann::json;
using quill::testing::FakeApp;
using quill::testing::RecordingResponder;
using plugins::process::test_support::eventually;
using plugins::process::test_support::held;
using plugins::process::test_support::is_running;
using plugins::process::test_support::RecordingChannel;

namespace {

// The scopes come from the real compiled capability set.
class ShellPlugin : public ::testing::Test {
protected:
    // The record is looked up after setup succeeds, and the test stops if setup did not place one
    // in the app state.
    void SetUp() override
    {
        auto made = plugins::make_shell_plugin();
        ASSERT_TRUE(made.is_ok());
        plugin = made.release_value();
        ASSERT_TRUE(plugin.setup(app).is_ok());
        record = app.state<plugins::process::ChildrenRecord>();
        ASSERT_TRUE(record);
    }

    // Sends one command to the "shell" plugin from the main window and webview. The responder is
    // shared, so the answer can be read after the handler returns. Every command must be reported
    // as handled.
    std::shared_ptr<RecordingResponder> call(std::string command, json args)
    {
        shell::Invocation invocation;
        invocation.plugin = "shell";
        invocation.command = std::move(command);
        invocation.args = std::move(args);
        auto answer = std::make_shared<RecordingResponder>();
        invocation.responder = answer;
        invocation.app = &app;
        invocation.window_label = "main";
        invocation.webview_label = "main";
        invocation.scope_ids = { 1 };
        invocation.scopes = &authority;
        // The requested channel id is ignored. Without fresh_channels every call gets the shared
        // channel; with it, each call gets a new RecordingChannel, also kept in channels so the
        // test can wait on each one.
        invocation.make_channel = [this](std::string_view) -> Result<std::shared_ptr<shell::Channel>> {
            if (!fresh_channels)
                return held(channel);
            return std::shared_ptr<shell::Channel>(channels.emplace_back(std::make_shared<RecordingChannel>()));
        };
        EXPECT_EQ(plugin.command_handler(invocation), shell::CommandOutcome::Handled);
        return answer;
    }

    // Waits on the shared channel only; with fresh channels each entry of channels is waited on
    // instead.
    void wait_for_end() { ASSERT_TRUE(channel->wait_for_end()); }

    FakeApp app;
    bridge::Authority authority { bridge::compiled_capability_set() };
    shell::Plugin plugin;
    std::shared_ptr<plugins::process::ChildrenRecord> record;
    std::shared_ptr<RecordingChannel> channel = std::make_shared<RecordingChannel>();
    // Set: every call gets a channel of its own, kept here.
    bool fresh_channels { false };
    std::vector<std::shared_ptr<RecordingChannel>> channels;
};

using ShellPluginDeathTest = ShellPlugin;

// Counts the entries of /proc/self/task, one per thread of this process.
int thread_count()
{
    int count = 0;
    for ([[maybe_unused]] auto const& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// The args go to spawn, and the message is the exact error value expected back.
struct Refusal {
    char const* name;
    json args;
    std::string message;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(Refusal const& value, std::ostream* out) { *out << value.name; }

class RefusedSpawn : public ShellPlugin, public ::testing::WithParamInterface<Refusal> { };

// A refused spawn must answer an error and end the channel with no message before the end. It must
// also leave no child in the record.
TEST_P(RefusedSpawn, RejectsAndEndsTheChannelAtZero)
{
    auto answer = call("spawn", GetParam().args);
    EXPECT_EQ(answer->kind(), "error");
    EXPECT_EQ(answer->value(), GetParam().message);
    EXPECT_TRUE(channel->messages.empty());
    EXPECT_EQ(channel->end_index, 0u);
    EXPECT_EQ(record->size(), 0u);
}

// The scope matches the program name as given: "SH" in upper case, the full path of sh and an
// unlisted bash are all refused, as is sh run as a sidecar. A missing cwd gives the OS error, and
// an unknown encoding fails while parsing the options.
INSTANTIATE_TEST_SUITE_P(Spawn, RefusedSpawn,
    ::testing::Values(
        Refusal { "other_case", { { "program", "SH" }, { "args", json::array() }, { "onEvent", "__CHANNEL__:7" } }, "program not allowed on the configured shell scope: SH" },
        Refusal { "full_path", { { "program", "/bin/sh" }, { "onEvent", "__CHANNEL__:7" } }, "program not allowed on the configured shell scope: /bin/sh" },
        Refusal { "unlisted", { { "program", "bash" }, { "onEvent", "__CHANNEL__:7" } }, "program not allowed on the configured shell scope: bash" },
        Refusal { "sidecar", { { "program", "sh" }, { "options", { { "sidecar", true } } }, { "onEvent", "__CHANNEL__:7" } }, "program not allowed on the configured shell scope: sh" },
        Refusal { "missing_folder", { { "program", "sh" }, { "options", { { "cwd", "/nonexistent/quill" } } }, { "onEvent", "__CHANNEL__:7" } }, "No such file or directory (os error 2)" },
        Refusal { "unknown_encoding", { { "program", "sh" }, { "options", { { "encoding", "latin1" } } }, { "onEvent", "__CHANNEL__:7" } }, "invalid args `options` for command `spawn`: unknown encoding \"latin1\"" }),
    [](auto const& info) { return std::string(info.param.name); });

TEST_F(ShellPlugin, AllowedButMissingProgramIsNotFound)
{
    // PATH is pointed at a folder that does not exist, so the allowed git can't be found. It is
    // restored before any expectation runs.
    std::string const saved = std::getenv("PATH");
    ::setenv("PATH", "/nonexistent", 1);
    auto answer = call("spawn", { { "program", "git" }, { "args", { "status" } }, { "onEvent", "__CHANNEL__:7" } });
    ::setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(answer->value(), "program not found");
    EXPECT_EQ(channel->end_index, 0u);
}

TEST_F(ShellPlugin, SpawnAnswersThePidAndStreamsToTheChannel)
{
    // The child echoes the variable given in env, so a Stdout payload of "given\n" shows that env
    // reached it. cwd is set to an existing folder.
    auto answer = call("spawn", { { "program", "sh" }, { "args", { "-c", "echo \"$QUILL_X\"" } }, { "options", { { "cwd", "/tmp" }, { "env", { { "QUILL_X", "given" } } } } }, { "onEvent", "__CHANNEL__:7" } });
    ASSERT_EQ(answer->kind(), "ok");
    EXPECT_TRUE(answer->value().is_number_unsigned());
    wait_for_end();
    // Output comes first, then Terminated with exit code 0 and a null signal.
    EXPECT_EQ(channel->messages, (std::vector<json> { { { "event", "Stdout" }, { "payload", "given\n" } }, { { "event", "Terminated" }, { "payload", { { "code", 0 }, { "signal", nullptr } } } } }));
    // "Terminated" took the child out of the record.
    EXPECT_EQ(record->size(), 0u);
}

TEST_F(ShellPlugin, KillAnswersNullForUnknownAndRepeatedKills)
{
    // A pid the plugin never started answers null rather than an error.
    EXPECT_EQ(call("kill", { { "cmd", "killChild" }, { "pid", 999999 } })->value(), nullptr);
    auto answer = call("spawn", { { "program", "sh" }, { "args", { "-c", "sleep 1000" } }, { "onEvent", "__CHANNEL__:7" } });
    ASSERT_EQ(answer->kind(), "ok");
    json const pid = answer->value();
    auto first = call("kill", { { "cmd", "killChild" }, { "pid", pid } });
    EXPECT_EQ(first->kind(), "ok");
    // A second kill of the same child is still answered ok, and so is a kill after the child has
    // ended.
    EXPECT_EQ(call("kill", { { "cmd", "killChild" }, { "pid", pid } })->kind(), "ok");
    wait_for_end();
    // The Terminated payload reports SIGKILL as the signal.
    EXPECT_EQ(channel->messages.back()["payload"]["signal"], SIGKILL);
    EXPECT_EQ(call("kill", { { "cmd", "killChild" }, { "pid", pid } })->kind(), "ok");
}

TEST_F(ShellPlugin, ExitHookEmptiesTheRecordAndStopsEveryChild)
{
    // The first echo prints an empty $!, as no background job exists yet. The second prints the
    // pid of the background sleep, so messages[1] carries the grandchild's pid followed by a
    // newline, which stoi skips.
    auto answer = call("spawn", { { "program", "sh" }, { "args", { "-c", "echo $!; sleep 1000 & echo $!; wait" } }, { "onEvent", "__CHANNEL__:7" } });
    ASSERT_EQ(answer->kind(), "ok");
    ASSERT_EQ(record->size(), 1u);
    int grandchild = 0;
    ASSERT_TRUE(channel->wait_until([&] { return channel->messages.size() >= 2; }));
    {
        std::lock_guard lock(channel->mutex);
        ASSERT_EQ(channel->messages.size(), 2u);
        grandchild = std::stoi(channel->messages[1]["payload"].get<std::string>());
    }

    // The record must be empty as soon as the hook returns, while the processes are only required
    // to disappear eventually.
    plugin.event_hook(app, { shell::AppEvent::Kind::Exit, 0, {} });
    EXPECT_EQ(record->size(), 0u);
    // kill with signal 0 failing with ESRCH means no such process exists any more.
    auto gone = [](int pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; };
    auto const child = answer->value().get<int>();
    eventually([&] { return gone(child) && !is_running(grandchild); });
    EXPECT_TRUE(gone(child));
    EXPECT_FALSE(is_running(grandchild));
    // Events still under way when the application exits are not delivered: the child's
    // forwarding ends, letting the channel go, with nothing more given to it.
    ASSERT_TRUE(channel->wait_until([&] { return channel->let_go; }));
    std::lock_guard lock(channel->mutex);
    EXPECT_EQ(channel->messages.size(), 2u);
    // No end marker was given, so end_index stays unset.
    EXPECT_FALSE(channel->end_index);
}

TEST_F(ShellPlugin, EndedChildrenLeaveNoThreadBehind)
{
    // Each of the 200 children gets its own channel, so every end can be awaited.
    fresh_channels = true;
    // ThreadSanitizer starts a thread of its own with the process's second one: that one comes
    // and goes before the count.
    std::thread([] { }).join();
    int const before = thread_count();
    for (int child = 0; child < 200; ++child)
        ASSERT_EQ(call("spawn", { { "program", "sh" }, { "args", { "-c", "sleep 0.5" } }, { "onEvent", "__CHANNEL__:7" } })->kind(), "ok");
    // The count while children run is only printed, never checked.
    int const running = thread_count();
    for (auto const& each : channels)
        ASSERT_TRUE(each->wait_for_end(std::chrono::seconds(30)));
    // The child's threads end just after its end marker.
    int after = thread_count();
    // Polls up to 500 times at 10 ms, about five seconds, for the count to fall back to its
    // starting value.
    for (int i = 0; i < 500 && after > before; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        after = thread_count();
    }
    std::printf("threads: %d before, %d while 200 children ran, %d once they ended\n", before, running, after);
    EXPECT_LE(after, before);
    EXPECT_EQ(record->size(), 0u);
}

TEST_F(ShellPluginDeathTest, ASpawnWithNoRoomForItsThreadsIsRefusedAndTheHostServesOn)
{
    // The threadsafe style runs the body in a freshly started copy of the test process. Exit code
    // 3 means no room could be taken, which fails the expected code 0.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT({
        if (!quill::testing::leave_no_room_for_threads())
            std::_Exit(3);
        auto answer = call("spawn", { { "program", "sh" }, { "args", { "-c", "sleep 1000" } }, { "onEvent", "__CHANNEL__:7" } });
        auto const text = answer->value().is_string() ? answer->value().get<std::string>() : answer->value().dump();
        std::fprintf(stderr, "%s\n", text.c_str());
        bool ok = answer->kind() == "error" && text.starts_with("unable to start a thread for the child: ");
        ok = ok && channel->end_index == 0u && record->size() == 0u;
        // The child was stopped and reaped: this process has none left.
        ok = ok && ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
        ok = ok && call("kill", { { "cmd", "killChild" }, { "pid", 999999 } })->kind() == "ok";
        std::_Exit(ok ? 0 : 1);
    }, ::testing::ExitedWithCode(0), "unable to start a thread for the child: ");
}

TEST_F(ShellPlugin, OpenRefusesWhatIsNotALink)
{
    // A file URL is refused with a message naming the allowed schemes and the path given.
    auto answer = call("open", { { "path", "file:///etc/passwd" } });
    EXPECT_EQ(answer->kind(), "error");
    EXPECT_EQ(answer->value(), "only http, https, mailto and tel links can be opened: file:///etc/passwd");
}

} // namespace

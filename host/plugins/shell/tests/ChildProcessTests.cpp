/*
 * Tests for starting children, cutting and encoding their output, forwarding with retries, the
 * one-event queue and the children record, most of them using real sh children. Most cases go
 * through run_to_end, which spawns the request and forwards into a RecordingChannel until its end
 * marker, keeping the messages, their indices and the end index. The failure tests check that
 * nothing is left behind: descriptors are counted through /proc/self/fd, and unreaped children
 * through waitpid.
 */
#include "plugins/shell/ChildProcess.h"
#include "plugins/shell/ChildrenRecord.h"
#include "plugins/shell/Forwarding.h"
#include "plugins/shell/tests/ShellTestSupport.h"
#include "platform/FatalSignals.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace quill::plugins::process;
using namespace quill::plugins::process::test_support;
using nlohmann::json;

namespace {

SpawnRequest sh(std::string script)
{
    // The fields are the program, its arguments, no working folder and no extra environment.
    return { "sh", { "-c", std::move(script) }, std::nullopt, {} };
}

json stdout_line(std::string text) { return { { "event", "Stdout" }, { "payload", std::move(text) } }; }
// Exactly one of code and signal is expected to be non-null.
json terminated(json code, json signal) { return { { "event", "Terminated" }, { "payload", { { "code", code }, { "signal", signal } } } }; }

struct Run {
    std::vector<json> messages;
    std::vector<std::uint64_t> indices;
    std::optional<std::uint64_t> end_index;
};

Run run_to_end(SpawnRequest const& spec)
{
    // A start failure is recorded as a test failure, and an empty Run is returned.
    auto started = ChildProcess::spawn(spec);
    EXPECT_TRUE(started.is_ok()) << (started.is_error() ? started.error().message : "");
    if (started.is_error())
        return {};
    RecordingChannel channel;
    EXPECT_TRUE(forward_to_end(*started.value().child, channel));
    return { channel.messages, channel.indices, channel.end_index };
}

int open_fd_count()
{
    int count = 0;
    // The iterator's own descriptor is counted too; callers only compare two counts, so it cancels
    // out.
    for ([[maybe_unused]] auto const& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

TEST(ChildProcess, CutsLinesAndEndsWithTerminated)
{
    // "a\r\n" stays one line because LF is searched for first. Three messages take indices 0, 1
    // and 2, and the end marker carries 3.
    auto run = run_to_end(sh("printf 'a\\r\\nb\\n'"));
    EXPECT_EQ(run.messages, (std::vector<json> { stdout_line("a\r\n"), stdout_line("b\n"), terminated(0, nullptr) }));
    EXPECT_EQ(run.indices, (std::vector<std::uint64_t> { 0, 1, 2 }));
    EXPECT_EQ(run.end_index, 3u);
}

TEST(ChildProcess, DeliversALastPieceWithoutTerminator)
{
    // The order of stdout and stderr lines is not fixed between the two pipes, so the pieces are
    // looked up by find. "two" has no terminator and arrives when the stream ends.
    auto run = run_to_end(sh("printf 'one\\ntwo'; printf 'err' >&2"));
    ASSERT_EQ(run.messages.size(), 4u);
    EXPECT_EQ(run.messages.back(), terminated(0, nullptr));
    EXPECT_NE(std::find(run.messages.begin(), run.messages.end(), stdout_line("two")), run.messages.end());
    EXPECT_NE(std::find(run.messages.begin(), run.messages.end(), json { { "event", "Stderr" }, { "payload", "err" } }), run.messages.end());
}

TEST(ChildProcess, ReportsExitCodeOrSignal)
{
    auto exited = run_to_end(sh("exit 3"));
    EXPECT_EQ(exited.messages, (std::vector<json> { terminated(3, nullptr) }));
    EXPECT_EQ(exited.end_index, 1u);

    // The shell kills itself with TERM, so the code is null and the signal is set.
    auto signalled = run_to_end(sh("kill -TERM $$"));
    EXPECT_EQ(signalled.messages, (std::vector<json> { terminated(nullptr, SIGTERM) }));
}

TEST(ChildProcess, ReplacesALineThatIsNotUtf8AndGoesOn)
{
    // \351 is byte 0xE9 at index 3, and the following '\n' is not a continuation byte.
    auto run = run_to_end(sh("printf 'caf\\351\\nnext\\n'"));
    EXPECT_EQ(run.messages, (std::vector<json> { { { "event", "Error" }, { "payload", "invalid utf-8 sequence of 1 bytes from index 3" } }, stdout_line("next\n"), terminated(0, nullptr) }));
}

TEST(ChildProcess, RawEncodingDeliversBytes)
{
    auto started = ChildProcess::spawn(sh("printf 'caf\\351\\n'"));
    ASSERT_TRUE(started.is_ok());
    RecordingChannel channel;
    // Raw output passes the byte 0xE9 through as the number 233, followed by 10 for the LF.
    ASSERT_TRUE(forward_to_end(*started.value().child, channel, { OutputEncoding::Raw }));
    ASSERT_EQ(channel.messages.size(), 2u);
    EXPECT_EQ(channel.messages[0], (json { { "event", "Stdout" }, { "payload", { 99, 97, 102, 0xe9, 10 } } }));
}

TEST(ChildProcess, RunsInTheWorkingFolderWithExtraEnvironment)
{
    ::setenv("QUILL_TEST_INHERITED", "host", 1);
    ::setenv("QUILL_TEST_REPLACED", "host", 1);
    // Inherited, replaced and added variables are checked in one echo, and then the host's own
    // environment is checked to be unchanged.
    auto spec = sh("pwd; echo $QUILL_TEST_INHERITED $QUILL_TEST_REPLACED $QUILL_TEST_ADDED");
    spec.cwd = "/tmp";
    spec.extra_env = { { "QUILL_TEST_REPLACED", "child" }, { "QUILL_TEST_ADDED", "only here" } };
    auto run = run_to_end(spec);
    EXPECT_EQ(run.messages[0], stdout_line("/tmp\n"));
    EXPECT_EQ(run.messages[1], stdout_line("host child only here\n"));
    EXPECT_STREQ(::getenv("QUILL_TEST_REPLACED"), "host");
    EXPECT_EQ(::getenv("QUILL_TEST_ADDED"), nullptr);
}

TEST(ChildProcess, InheritsOnlyItsThreePipes)
{
    // A descriptor that lacks close-on-exec must still not reach the child.
    int stray = ::open("/dev/null", O_RDONLY); // deliberately without O_CLOEXEC
    ASSERT_GE(stray, 0);
    auto run = run_to_end(sh("exec ls /proc/self/fd"));
    ::close(stray);
    // ls itself has the folder open as 3.
    EXPECT_EQ(run.messages, (std::vector<json> { stdout_line("0\n"), stdout_line("1\n"), stdout_line("2\n"), stdout_line("3\n"), terminated(0, nullptr) }));
}

TEST(ChildProcess, LeadsItsOwnProcessGroup)
{
    // The shell reads its own pid and process group from /proc/$$/stat and prints them. For "123
    // 123\n", substr(4, 8-3-2) drops the newline and yields "123".
    auto run = run_to_end(sh("read -r pid comm state ppid group rest < /proc/$$/stat; echo \"$pid $group\""));
    ASSERT_GE(run.messages.size(), 1u);
    auto line = run.messages[0]["payload"].get<std::string>();
    auto space = line.find(' ');
    ASSERT_NE(space, std::string::npos) << line;
    EXPECT_EQ(line.substr(0, space), line.substr(space + 1, line.size() - space - 2));
}

struct StartFailure {
    char const* name;
    SpawnRequest spec;
    std::string message;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(StartFailure const& value, std::ostream* out) { *out << value.name; }

class FailedStart : public testing::TestWithParam<StartFailure> { };

// The descriptor counts before and after show that a failed start closes every pipe it opened.
TEST_P(FailedStart, RejectsAndLeavesNothingBehind)
{
    int const fds_before = open_fd_count();
    auto started = ChildProcess::spawn(GetParam().spec);
    ASSERT_TRUE(started.is_error());
    EXPECT_EQ(started.error().message, GetParam().message);
    EXPECT_EQ(open_fd_count(), fds_before);
}

// The three cases cover a program missing from PATH, a working folder that does not exist, and a
// file without execute permission; the last two are reported as "text (os error N)".
INSTANTIATE_TEST_SUITE_P(Starts, FailedStart,
    testing::Values(
        StartFailure { "not_on_path", { "quill-no-such-program", {}, std::nullopt, {} }, "program not found" },
        StartFailure { "missing_working_folder", { "sh", {}, "/nonexistent/quill", {} }, "No such file or directory (os error 2)" },
        StartFailure { "not_executable", { "/dev/null", {}, std::nullopt, {} }, "Permission denied (os error 13)" }),
    [](auto const& info) { return std::string(info.param.name); });

TEST(ProgramLookup, SearchesPathFoldersInOrder)
{
    auto folder = std::filesystem::temp_directory_path() / ("quill-lookup-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "a");
    std::filesystem::create_directories(folder / "b");
    for (auto const* sub : { "a", "b" }) {
        std::ofstream(folder / sub / "tool") << "#!/bin/sh\n";
    }
    std::filesystem::create_directories(folder / "a" / "dir");
    // Only b/tool is made executable; a/tool keeps the default permissions of a new file.
    std::filesystem::permissions(folder / "b" / "tool", std::filesystem::perms::owner_all);
    auto const a = (folder / "a").string();
    auto const b = (folder / "b").string();
    // "a/tool" is not executable and "a/dir" is a folder: both are passed over.
    EXPECT_EQ(find_program("tool", a + "::" + b).value(), b + "/tool");
    EXPECT_TRUE(find_program("dir", a).is_error());
    // A name that contains a slash comes back unchanged, without a search.
    EXPECT_EQ(find_program("./relative/tool", a).value(), "./relative/tool");
    auto const previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    // With relative PATH entries, the result still equals the absolute path under the current
    // folder.
    EXPECT_EQ(find_program("tool", "a:b").value(), b + "/tool");
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
}

TEST(ChildProcess, FailedThreadStartStopsTheChild)
{
    int calls = 0;
    // Only the second thread start fails; the first goes through start_detached_thread as usual.
    ThreadStarter fail_second = [&](char const* name, std::function<void()> body) -> quill::Result<void> {
        if (++calls == 2)
            return quill::make_error("unable to start a thread for the child: Resource temporarily unavailable (os error 11)");
        return start_detached_thread(name, std::move(body));
    };
    auto started = ChildProcess::spawn({ "sleep", { "1000" }, std::nullopt, {} }, fail_second);
    ASSERT_TRUE(started.is_error());
    EXPECT_EQ(started.error().message, "unable to start a thread for the child: Resource temporarily unavailable (os error 11)");
    // Nothing named sleep 1000 of ours is left: it was killed and reaped.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(ChildProcess, AForwardingThreadThatCantStartStopsTheChildAndSendsNothing)
{
    auto started = ChildProcess::spawn({ "sleep", { "1000" }, std::nullopt, {} });
    ASSERT_TRUE(started.is_ok());
    auto child = started.value().child;
    RecordingChannel channel;
    // Every thread start is refused, so forwarding cannot begin.
    ThreadStarter refuse = [](char const*, std::function<void()>) -> quill::Result<void> {
        return quill::make_error("unable to start a thread for the child: Resource temporarily unavailable (os error 11)");
    };
    auto forwarding = child->forward(lent(channel), nullptr, {}, refuse);
    ASSERT_TRUE(forwarding.is_error());
    EXPECT_EQ(forwarding.error().message, "unable to start a thread for the child: Resource temporarily unavailable (os error 11)");
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    EXPECT_TRUE(channel.messages.empty());
}

// What a fatal signal's handler does, called directly: every group it holds is killed, more of
// them than its first table takes.
TEST(ChildProcess, TheCrashGuardKillsEveryRunningGroup)
{
    std::vector<std::shared_ptr<ChildProcess>> children;
    // Seventy children with forwarding started are all killed by one call of the guard.
    std::vector<RecordingChannel> channels(70);
    for (auto& channel : channels) {
        auto started = ChildProcess::spawn(sh("sleep 1000 & wait"));
        ASSERT_TRUE(started.is_ok());
        children.push_back(started.value().child);
        ASSERT_TRUE(children.back()->forward(lent(channel), nullptr).is_ok());
    }
    quill::shell::kill_guarded_groups();
    for (auto& channel : channels) {
        ASSERT_TRUE(channel.wait_for_end());
        std::lock_guard lock(channel.mutex);
        EXPECT_EQ(channel.messages, (std::vector<json> { terminated(nullptr, SIGKILL) }));
    }
}

TEST(ChildProcess, KillStopsTheWholeGroupAndTerminatedFollows)
{
    auto started = ChildProcess::spawn(sh("sleep 1000 & echo $!; wait"));
    ASSERT_TRUE(started.is_ok());
    auto child = started.value().child;
    // The first event, the background sleep's pid, is taken straight from the queue, so the
    // channel later sees only "Terminated".
    auto first = child->events().take();
    ASSERT_TRUE(first);
    pid_t const grandchild = std::stoi(std::string(first->line.begin(), first->line.end()));
    ASSERT_TRUE(is_running(grandchild));

    ASSERT_TRUE(child->kill_group().is_ok());
    RecordingChannel channel;
    ASSERT_TRUE(forward_to_end(*child, channel));
    EXPECT_EQ(channel.messages, (std::vector<json> { terminated(nullptr, SIGKILL) }));
    // The grandchild gets up to 100 polls of 10 ms, about a second, to disappear after the group
    // kill.
    for (int i = 0; i < 100 && is_running(grandchild); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(is_running(grandchild));
    // A kill once the child is reaped signals nothing and succeeds.
    EXPECT_TRUE(child->kill_group().is_ok());
}

// A daemon that left the child's group holds both pipes open for as long as it lives: a kill still
// ends the run, with a line that says so before "Terminated", and the daemon is left alone.
TEST(ChildProcess, KillEndsTheRunThatAnEscapedProcessHoldsOpen)
{
    // setsid puts the inner shell into a new session, outside the child's group, while it keeps
    // the inherited pipes.
    auto started = ChildProcess::spawn(sh("setsid sh -c 'echo $$; exec sleep 600' & wait"));
    ASSERT_TRUE(started.is_ok());
    auto child = started.value().child;
    auto first = child->events().take();
    ASSERT_TRUE(first);
    pid_t const daemon = std::stoi(std::string(first->line.begin(), first->line.end()));
    // The guard kills the daemon on every way out of the test, including a failed assertion.
    struct EndOnExit {
        pid_t pid;
        ~EndOnExit() { ::kill(pid, SIGKILL); }
    } end_daemon { daemon };
    ASSERT_TRUE(is_running(daemon));
    // A different session shows that the daemon really left the group the kill will reach.
    ASSERT_NE(::getsid(daemon), ::getsid(child->pid()));

    ASSERT_TRUE(child->kill_group().is_ok());
    // Shared with the forwarding thread, which may outlive a failed test (until the daemon ends).
    auto channel = std::make_shared<RecordingChannel>();
    ASSERT_TRUE(child->forward(channel, nullptr).is_ok());
    ASSERT_TRUE(channel->wait_for_end()) << "no end while the daemon runs";
    json const held = { { "event", "Error" }, { "payload", "a process outside the stopped group still held the output; it is no longer read" } };
    std::lock_guard lock(channel->mutex);
    EXPECT_EQ(channel->messages, (std::vector<json> { held, terminated(nullptr, SIGKILL) }));
    EXPECT_TRUE(is_running(daemon));
}

// Without a kill, output that a process outside the group writes after the child has ended still
// arrives, and the run ends when the output closes.
TEST(ChildProcess, WithoutAKillTheRunWaitsForItsOutputToClose)
{
    // "late" is written about a second after the outer shell has exited, and it still comes before
    // "Terminated".
    auto run = run_to_end(sh("setsid sh -c 'sleep 1; echo late' & echo early"));
    EXPECT_EQ(run.messages, (std::vector<json> { stdout_line("early\n"), stdout_line("late\n"), terminated(0, nullptr) }));
}

TEST(ChildProcess, AChildReadingInputWaitsUntilKilled)
{
    // The child blocks in read on its input, which the host holds open through stdin_writer.
    auto started = ChildProcess::spawn(sh("read line; echo got \"$line\""));
    ASSERT_TRUE(started.is_ok());
    auto child = started.value().child;
    RecordingChannel channel;
    ASSERT_TRUE(child->forward(lent(channel), nullptr).is_ok());
    // Asleep in the read, the child has found its input open and empty: nothing has come yet.
    ASSERT_TRUE(wait_until_reading_input(child->pid()));
    {
        std::lock_guard lock(channel.mutex);
        EXPECT_TRUE(channel.messages.empty());
    }
    ASSERT_TRUE(child->kill_group().is_ok());
    // The host's end of the input is released after the kill.
    started.value().stdin_writer.reset();
    ASSERT_TRUE(channel.wait_for_end());
    std::lock_guard lock(channel.mutex);
    EXPECT_EQ(channel.messages, (std::vector<json> { terminated(nullptr, SIGKILL) }));
}

TEST(ChildProcess, FastWriterOnBothPipesLosesNothing)
{
    constexpr int lines = 50000;
    // Both seq runs write concurrently, giving 100000 lines plus "Terminated". Each pipe must keep
    // its own order, and the indices must stay contiguous across both.
    auto run = run_to_end(sh("seq 1 " + std::to_string(lines) + " & seq 1 " + std::to_string(lines) + " >&2; wait"));
    ASSERT_EQ(run.messages.size(), 2u * lines + 1);
    int next_out = 1;
    int next_err = 1;
    for (std::size_t i = 0; i + 1 < run.messages.size(); ++i) {
        auto const& message = run.messages[i];
        auto number = std::stoi(message["payload"].get<std::string>());
        // Each stream is checked against its own counter, so interleaving between the two pipes is
        // allowed.
        if (message["event"] == "Stdout")
            ASSERT_EQ(number, next_out++);
        else
            ASSERT_EQ(number, next_err++);
        ASSERT_EQ(run.indices[i], i);
    }
    EXPECT_EQ(run.messages.back(), terminated(0, nullptr));
    EXPECT_EQ(run.end_index, 2u * lines + 1);
}

TEST(Forwarding, RetriesAFailedDeliveryWithTheSameIndex)
{
    EventQueue queue(1);
    std::thread producer([&] {
        queue.put(ChildEvent::output(ChildEvent::Kind::Stdout, { 'a', '\n' }));
        queue.put(ChildEvent::terminated(0, std::nullopt));
        queue.producer_done();
    });
    RecordingChannel channel;
    // The first two deliveries are refused, so index 0 is tried three times before index 1 goes
    // through; the 1 ms interval keeps the retries short.
    channel.refusals_left = 2;
    int terminated_calls = 0;
    std::vector<std::uint64_t> delivered_before_removal;
    forward_events(queue, channel, [&] {
        ++terminated_calls;
        // This snapshot, taken inside the callback, shows that only the Stdout line (index 0) had
        // been delivered.
        delivered_before_removal = channel.indices;
    }, { OutputEncoding::Utf8, std::chrono::milliseconds(1) });
    producer.join();
    EXPECT_EQ(channel.attempts, (std::vector<std::uint64_t> { 0, 0, 0, 1 }));
    EXPECT_EQ(channel.indices, (std::vector<std::uint64_t> { 0, 1 }));
    EXPECT_EQ(terminated_calls, 1);
    // The child leaves the record before its "Terminated" is sent.
    EXPECT_EQ(delivered_before_removal, (std::vector<std::uint64_t> { 0 }));
    EXPECT_EQ(channel.end_calls, 1);
    EXPECT_EQ(channel.end_index, 2u);
}

TEST(EventQueue, AFullQueueBlocksTheProducer)
{
    EventQueue queue(1);
    // The first put returns at once because the slot is empty.
    ASSERT_TRUE(queue.put(ChildEvent::error("first")));
    std::atomic<bool> second_in { false };
    std::atomic<pid_t> producer_id { 0 };
    std::thread producer([&] {
        producer_id = ::gettid();
        queue.put(ChildEvent::error("second"));
        second_in = true;
        queue.producer_done();
    });
    // The producer goes to sleep on the queue's condition variable, unless put let it through.
    eventually([&] {
        // The producer's thread is read through /proc and counts as blocked once it sits in the
        // futex call. eventually keeps polling until that happens or the second put has returned.
        auto const task = producer_id ? blocked_in("self/task/" + std::to_string(producer_id)) : std::nullopt;
        return second_in || (task && task->first == SYS_futex);
    });
    EXPECT_FALSE(second_in);
    EXPECT_EQ(queue.take()->text, "first");
    EXPECT_EQ(queue.take()->text, "second");
    // The third take waits for producer_done, and then yields nothing because the slot is empty.
    EXPECT_FALSE(queue.take());
    producer.join();
    EXPECT_TRUE(second_in);
}

TEST(EventQueue, AbandoningReleasesAWaitingProducer)
{
    EventQueue queue(1);
    ASSERT_TRUE(queue.put(ChildEvent::error("first")));
    // This put blocks on the full slot until abandon() releases it with false.
    std::thread producer([&] { EXPECT_FALSE(queue.put(ChildEvent::error("second"))); });
    queue.abandon();
    producer.join();
    // After abandon, take yields nothing even though "first" still sits in the slot.
    EXPECT_FALSE(queue.take());
}

TEST(ChildrenRecord, KillOfAnAbsentOrRemovedChildIsASuccessThatDoesNothing)
{
    ChildrenRecord record;
    // A pid that was never recorded is a success.
    EXPECT_TRUE(record.kill(999999).is_ok());

    auto started = ChildProcess::spawn(sh("sleep 1000"));
    ASSERT_TRUE(started.is_ok());
    auto child = started.value().child;
    auto const pid = static_cast<std::uint32_t>(child->pid());
    record.insert(pid, { child, std::move(started.value().stdin_writer) });
    // A kill also takes the child out of the record, so the next kill finds nothing.
    EXPECT_TRUE(record.kill(pid).is_ok());
    EXPECT_EQ(record.size(), 0u);
    EXPECT_TRUE(record.kill(pid).is_ok());

    RecordingChannel channel;
    ASSERT_TRUE(forward_to_end(*child, channel));
    EXPECT_EQ(channel.messages, (std::vector<json> { terminated(nullptr, SIGKILL) }));
    // Once the child has been reaped and forwarded to its end, a kill still succeeds.
    EXPECT_TRUE(record.kill(pid).is_ok());
}

TEST(ChildrenRecord, RemovesOnlyThatVeryChild)
{
    ChildrenRecord record;
    auto first = std::make_shared<ChildProcess>(1);
    auto other = std::make_shared<ChildProcess>(1);
    // Two distinct objects share key 1; remove acts only when the object matches the recorded one.
    record.insert(1, { first, UniqueFd() });
    record.remove(1, *other);
    EXPECT_EQ(record.size(), 1u);
    record.remove(1, *first);
    EXPECT_EQ(record.size(), 0u);
}

} // namespace

/*
 * Tests the fs plugin end to end through the test doubles. Each test gets a fresh temporary tree
 * with a workspace folder, a data folder and three symlinks, plus a state file naming ws/proj, and
 * the plugin is set up on a FakeApp so that folder is admitted before the test body runs. Commands
 * go through invoke with a name and JSON arguments. The answer is read from the returned
 * responder, either at once through answers() or by waiting. The cases cover exists and
 * read_text_file against the scope, the read size bound, non-regular entries, admission by drag
 * and drop, and a symlink swapped during reads.
 */
#include "plugins/fs/FsPlugin.h"
#include "calls/testing/TestDoubles.h"
#include "platform/UnixSocket.h"

#include <filesystem>
#include <fstream>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace quill;
using namespace quill::testing;
namespace fs = std::filesystem;

namespace {

// Fixture shared by every plugin test. The scope it exposes is the one the plugin stored on app,
// so admit_folder on it widens what later commands accept.
class FsPluginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the trailing X characters in place, so the pattern must be a writable
        // array rather than a string literal.
        char pattern[] = "/tmp/quill-fs-XXXXXX";
        root = mkdtemp(pattern);
        fs::create_directories(root / "ws/proj/sub");
        fs::create_directories(root / "data");
        // The plugin is given the data folder, and setup reads the fs-scope.json written there.
        app.folder = (root / "data").string();
        write("ws/proj/package.json", "{\"name\":\"p\"}");
        write("ws/proj/sub/deep.json", "{}");
        // link-in resolves to a direct entry inside ws/proj. link-out climbs two levels to the
        // state file in data. link-nowhere names a file that does not exist.
        fs::create_symlink("package.json", root / "ws/proj/link-in");
        fs::create_symlink("../../data/fs-scope.json", root / "ws/proj/link-out");
        fs::create_symlink("gone.json", root / "ws/proj/link-nowhere");
        auto state = (root / "data/fs-scope.json").string();
        // The state file holds one kept folder: {"folders":[{"path": <root>/ws/proj}]}.
        std::ofstream(state) << nlohmann::json { { "folders", { { { "path", (root / "ws/proj").string() } } } } }.dump();
        auto made = plugins::make_fs_plugin();
        ASSERT_TRUE(made.is_ok());
        plugin = made.release_value();
        // Setup has to run after the state file is written, or the kept folder would not be
        // admitted.
        ASSERT_TRUE(plugin.setup(app).is_ok());
        scope = app.state<plugins::FsScope>();
        ASSERT_TRUE(scope);
    }
    // remove_all deletes symlinks without following them. Every link target here lies inside root
    // anyway, so the whole tree goes.
    void TearDown() override { fs::remove_all(root); }

    // Binary mode writes the text byte for byte, which the test with raw bytes depends on.
    void write(std::string const& relative, std::string const& text) { std::ofstream(root / relative, std::ios::binary) << text; }
    std::string at(std::string const& relative) const { return (root / relative).string(); }

    fs::path root;
    std::shared_ptr<plugins::FsScope> scope;
    shell::Plugin plugin;
    FakeApp app;
};

TEST_F(FsPluginTest, SetupAdmitsTheKeptFolders)
{
    EXPECT_TRUE(scope->check(at("ws/proj/package.json")).is_ok());
    // Admitting ws/proj does not reach the data folder, even though the plugin's own state file
    // lives there.
    EXPECT_FALSE(scope->check(at("data/fs-scope.json")).is_ok());
}

struct ExistsCase {
    char const* name;
    char const* relative;
    std::optional<bool> answer; // nullopt: forbidden
};

// Runs one exists call per ExistsCase against the fixture's tree.
class FsExists : public FsPluginTest, public ::testing::WithParamInterface<ExistsCase> { };

TEST_P(FsExists, AnswersAtOnce)
{
    auto sent = at(GetParam().relative);
    auto call = invoke(plugin, app, "exists", { { "path", sent } });
    // Handled means the plugin took the command; the answer itself comes through the responder.
    ASSERT_EQ(call.outcome, shell::CommandOutcome::Handled);
    // Answered before the handler returned: the test runs on the event-loop thread.
    ASSERT_EQ(call.responder->answers(), 1);
    // wait returns an optional variant. A JSON value is an answer, and rejection() pulls out the
    // refusal text.
    auto answer = call.responder->wait();
    if (GetParam().answer)
        EXPECT_EQ(std::get<nlohmann::json>(*answer), *GetParam().answer);
    else
        EXPECT_EQ(rejection(answer), "forbidden path: " + sent);
}

// ws/proj is admitted with direct entries only, so sub passes but sub/deep.json is forbidden.
// link-nowhere is admitted and answers false, while link-out and paths climbing out through it or
// through .. are forbidden. Dot components and doubled slashes still reach package.json.
INSTANTIATE_TEST_SUITE_P(Cases, FsExists,
    ::testing::Values(ExistsCase { "present", "ws/proj/package.json", true }, ExistsCase { "missing", "ws/proj/yarn.lock", false },
        ExistsCase { "folder", "ws/proj/sub", true }, ExistsCase { "two_down", "ws/proj/sub/deep.json", std::nullopt },
        ExistsCase { "dot_dot_out", "ws/proj/../../data/fs-scope.json", std::nullopt }, ExistsCase { "link_in", "ws/proj/link-in", true },
        ExistsCase { "link_out", "ws/proj/link-out", std::nullopt }, ExistsCase { "link_nowhere", "ws/proj/link-nowhere", false },
        ExistsCase { "through_link_out", "ws/proj/link-out/../fs-scope.json", std::nullopt },
        ExistsCase { "dot_dot_up", "ws/proj/..", std::nullopt }, ExistsCase { "dot_dot_up_missing", "ws/proj/../gone", std::nullopt },
        ExistsCase { "dot_inside", "ws/proj/./package.json", true }, ExistsCase { "doubled_slash", "ws/proj//package.json", true },
        ExistsCase { "under_a_file", "ws/proj/package.json/x", std::nullopt }),
    [](auto const& info) { return std::string(info.param.name); });

TEST_F(FsPluginTest, ReadAnswersTheBytesUnchanged)
{
    // The explicit length of 16 keeps the embedded NUL and the bytes after it, which the C-string
    // constructor would cut off after 12 bytes.
    std::string bytes("\xEF\xBB\xBF{\"a\":\"\xFF\"}\0end", 16);
    write("ws/proj/odd.json", bytes);
    auto call = invoke(plugin, app, "read_text_file", { { "path", at("ws/proj/odd.json") } });
    auto answer = call.responder->wait();
    // The answer must be a byte vector, not a JSON string, so bytes that are not valid text come
    // back unchanged.
    ASSERT_TRUE(answer && std::holds_alternative<std::vector<std::uint8_t>>(*answer)) << rejection(answer);
    auto const& raw = std::get<std::vector<std::uint8_t>>(*answer);
    EXPECT_EQ(std::string(raw.begin(), raw.end()), bytes);
}

TEST_F(FsPluginTest, ReadOfAnEmptyFileAnswersNoBytes)
{
    write("ws/proj/empty", "");
    auto answer = invoke(plugin, app, "read_text_file", { { "path", at("ws/proj/empty") } }).responder->wait();
    ASSERT_TRUE(answer && std::holds_alternative<std::vector<std::uint8_t>>(*answer));
    // An empty file reads as an empty byte vector, not as a rejection.
    EXPECT_TRUE(std::get<std::vector<std::uint8_t>>(*answer).empty());
}

TEST_F(FsPluginTest, ReadFailuresCarryTheSystemError)
{
    // sub passes the scope because it is a direct entry, so the failure comes from reading a
    // directory, not from the check.
    auto folder = at("ws/proj/sub");
    EXPECT_EQ(rejection(invoke(plugin, app, "read_text_file", { { "path", folder } }).responder->wait()),
        "failed to read file as text at path: " + folder + " with error: Is a directory (os error 21)");
    auto missing = at("ws/proj/none.json");
    // The prefixes differ by step: a missing file fails at open, while a directory opens and fails
    // at read.
    EXPECT_EQ(rejection(invoke(plugin, app, "read_text_file", { { "path", missing } }).responder->wait()),
        "failed to open file at path: " + missing + " with error: No such file or directory (os error 2)");
    auto outside = at("data/fs-scope.json");
    // A path outside the scope is refused before any open, with only the forbidden message.
    EXPECT_EQ(rejection(invoke(plugin, app, "read_text_file", { { "path", outside } }).responder->wait()), "forbidden path: " + outside);
}

struct SizeCase {
    char const* name;
    std::uintmax_t size;
    bool read;
};

// Fixture for the size bound. too_large builds the exact refusal that the plugin sends for a file
// over max_text_file_size.
class FsReadBound : public FsPluginTest, public ::testing::WithParamInterface<SizeCase> {
protected:
    std::string too_large(std::string const& path) const
    {
        return "failed to read file as text at path: " + path + " with error: the file is larger than 8 MiB";
    }
};

// Sparse files: the size costs no disk, only the read would cost memory.
TEST_P(FsReadBound, RefusesAFileOverTheBound)
{
    auto path = at("ws/proj/package.json");
    // resize_file grows package.json to the case's size, so one file is reused for every size.
    fs::resize_file(path, GetParam().size);
    // The long wait leaves room for a slow machine to read a file right at the bound.
    auto answer = invoke(plugin, app, "read_text_file", { { "path", path } }).responder->wait(std::chrono::seconds(60));
    ASSERT_TRUE(answer) << "no answer";
    if (GetParam().read) {
        ASSERT_TRUE(std::holds_alternative<std::vector<std::uint8_t>>(*answer)) << rejection(answer);
        EXPECT_EQ(std::get<std::vector<std::uint8_t>>(*answer).size(), GetParam().size);
    } else {
        EXPECT_EQ(rejection(answer), too_large(path));
    }
}

// The bound is inclusive: a file of exactly max_text_file_size is read, and one byte more is
// refused.
INSTANTIATE_TEST_SUITE_P(Cases, FsReadBound,
    ::testing::Values(SizeCase { "at_the_bound", plugins::max_text_file_size, true }, SizeCase { "one_past", plugins::max_text_file_size + 1, false },
        SizeCase { "of_256_mib", std::uintmax_t(256) << 20, false }),
    [](auto const& info) { return std::string(info.param.name); });

// A regular file that tells no size and never ends, as a file that grows while it is read: the
// read stops at the bound (without it, this one would take all memory).
TEST_F(FsReadBound, StopsAFileThatNeverEndsAtTheBound)
{
    // The test process's own /proc folder is admitted with direct entries so pagemap passes the
    // scope check. Without that it would be refused as forbidden before any read.
    auto folder = "/proc/" + std::to_string(getpid());
    scope->admit_folder(folder, plugins::FsScope::Depth::DirectEntries);
    auto path = folder + "/pagemap";
    auto answer = invoke(plugin, app, "read_text_file", { { "path", path } }).responder->wait(std::chrono::seconds(60));
    ASSERT_TRUE(answer) << "no answer";
    EXPECT_EQ(rejection(answer), too_large(path));
}

// Argument errors are answered as rejections that name the argument and the command.
TEST_F(FsPluginTest, ArgumentsAndCommandsThatDontFit)
{
    EXPECT_EQ(rejection(invoke(plugin, app, "exists", { { "path", 3 } }).responder->wait()),
        "invalid args `path` for command `exists`: invalid type: integer `3`, expected a string");
    EXPECT_EQ(rejection(invoke(plugin, app, "read_text_file", nlohmann::json::object()).responder->wait()),
        "invalid args `path` for command `read_text_file`: missing required key path");
    // A command the plugin does not know is returned as UnknownCommand, and its responder gets no
    // answer at all.
    auto unknown = invoke(plugin, app, "write_text_file", { { "path", "/x" } });
    EXPECT_EQ(unknown.outcome, shell::CommandOutcome::UnknownCommand);
    EXPECT_EQ(unknown.responder->answers(), 0);
}

TEST_F(FsPluginTest, DroppedItemsEnterTheScope)
{
    // c.txt sits three levels below the dropped folder, deeper than the direct entries a picked
    // folder admits.
    fs::create_directories(root / "dropped/a/b");
    write("dropped/a/b/c.txt", "c");
    write("loose.txt", "l");
    // A DragDrop event carrying a folder and a file admits both. After it, the deep file and the
    // loose file pass exists without any folder pick.
    plugin.event_hook(app, { shell::AppEvent::Kind::DragDrop, 0, { at("dropped"), at("loose.txt") } });
    EXPECT_TRUE(std::get<nlohmann::json>(*invoke(plugin, app, "exists", { { "path", at("dropped/a/b/c.txt") } }).responder->wait()));
    EXPECT_TRUE(std::get<nlohmann::json>(*invoke(plugin, app, "exists", { { "path", at("loose.txt") } }).responder->wait()));
    plugin.event_hook(app, { shell::AppEvent::Kind::Exit, 0, {} });
}

// Entries that are not regular files: a read must answer at once with a text, never block on a
// FIFO without a writer or read a device; the existence test must not block either.
TEST_F(FsPluginTest, NonRegularEntriesAreRefusedWithoutBlocking)
{
    // package.json is replaced by a FIFO with no writer. Opening it for reading would block until
    // a writer appears.
    fs::remove(at("ws/proj/package.json"));
    ASSERT_EQ(mkfifo(at("ws/proj/package.json").c_str(), 0600), 0);
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    auto socket_path = at("ws/proj/s.sock");
    auto address = quill::shell::unix_socket_address(socket_path);
    ASSERT_TRUE(address) << socket_path;
    // Binding the listener is what creates s.sock on disk as a socket entry.
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&*address), sizeof *address), 0);
    // /dev is admitted so that /dev/null, a device, passes the scope and reaches the type check.
    scope->admit_folder("/dev", plugins::FsScope::Depth::DirectEntries);

    for (auto const& path : { at("ws/proj/package.json"), socket_path, std::string("/dev/null") }) {
        // Answered before the call returns: a blocking open would have held the test right here.
        auto exists = invoke(plugin, app, "exists", { { "path", path } }).responder;
        ASSERT_EQ(exists->answers(), 1) << path;
        // exists answers true for all three kinds: existence does not depend on the entry being a
        // regular file.
        EXPECT_EQ(std::get<nlohmann::json>(*exists->wait()), true) << path;
        // The read runs on a worker; a blocked one never answers, a slow (sanitized, loaded) one
        // answers within the wait.
        auto read = invoke(plugin, app, "read_text_file", { { "path", path } }).responder->wait(std::chrono::seconds(60));
        ASSERT_TRUE(read) << "no answer for " << path;
        EXPECT_EQ(rejection(read), "not a regular file: " + path);
    }
    // Only the descriptor is closed here; the socket file goes with the tree in TearDown.
    close(listener);
}

// A direct entry that flips between a file inside the folder and a link to a file outside: the
// check and the open must agree, so no read ever answers the outside file's bytes.
TEST_F(FsPluginTest, LinkSwappedAfterTheCheckIsNotFollowed)
{
    write("secret.txt", "outside");
    write("ws/proj/inside.txt", "inside");
    write("ws/proj/swap", "inside");
    auto entry = at("ws/proj/swap");
    std::atomic<bool> done { false };
    // The swapper keeps alternating entry between a regular file inside ws/proj and a symlink to
    // secret.txt outside it. Each change is a rename over entry, so entry is never absent, only
    // switched.
    std::thread swapper([&] {
        auto file = at("ws/proj/swap.file");
        auto link = at("ws/proj/swap.link");
        while (!done) {
            std::ofstream(file) << "inside";
            rename(file.c_str(), entry.c_str());
            symlink(at("secret.txt").c_str(), link.c_str());
            rename(link.c_str(), entry.c_str());
        }
    });
    int leaked = 0, read = 0;
    // Many rounds give the swap many chances to land between the plugin's check and its open.
    for (int round = 0; round < 3000; ++round) {
        auto answer = invoke(plugin, app, "read_text_file", { { "path", entry } }).responder->wait();
        ASSERT_TRUE(answer);
        if (auto const* bytes = std::get_if<std::vector<std::uint8_t>>(&*answer)) {
            ++read;
            leaked += std::string(bytes->begin(), bytes->end()) == "outside";
        } else {
            // rfind at position 0 is a prefix test: a refusal must begin with the forbidden
            // message for entry.
            EXPECT_EQ(rejection(answer).rfind("forbidden path: " + entry, 0), 0u) << rejection(answer);
        }
    }
    done = true;
    swapper.join();
    // No read may return the outside bytes. read > 0 shows the inside file was really read at
    // times, so the test cannot pass by refusing every round.
    EXPECT_EQ(leaked, 0) << "of " << read << " reads";
    EXPECT_GT(read, 0);
}

} // namespace

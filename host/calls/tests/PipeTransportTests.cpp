/*
 * Drives the call pipe over real Unix sockets: first the frame encoder and FrameReader on their
 * own, then a PipeServer whose handler records each call, with a Peer playing the web process's
 * end in the same thread. The server runs on the default GLib main context, so every wait turns
 * that context by hand through turn_until or Peer::read. Nothing happens on the server side
 * between those turns. Each connection must open with a page 0, world 0 frame carrying the run's
 * secret, and only frames after it reach the handler. Tests lower fields of PipeLimits to reach
 * deadlines, caps and rests quickly.
 */
#include "platform/GUniquePtr.h"
#include "calls/PipeTransport.h"
#include "platform/RateLimitedLog.h"
#include "platform/UnixSocket.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <limits>
#include <optional>
#include <string_view>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace quill::shell;

namespace {

// Encodes one frame and unwraps it; every text used here fits in a frame.
std::string frame(std::uint64_t page, std::uint64_t world, std::string_view text)
{
    return pipe::encode(page, world, text).value();
}

TEST(PipeFrames, AReaderCutsWhatItGetsIntoFrames)
{
    // The second frame has empty text, so the reader must emit a frame whose text is empty rather
    // than wait for more bytes.
    auto both = frame(7, 1, "first") + frame(7, 2, "");
    struct Case {
        char const* name;
        std::size_t piece; // bytes handed over at a time
    };
    for (auto const& [name, piece] : { Case { "all at once", both.size() }, Case { "a byte at a time", 1 }, Case { "in pieces of five", 5 } }) {
        pipe::FrameReader reader(64);
        std::vector<pipe::Frame> frames;
        // The last piece may be shorter, hence the min. Frames are drained after every append, so
        // a frame split across pieces comes out once, when it is whole.
        for (std::size_t at = 0; at < both.size(); at += piece) {
            reader.append(both.data() + at, std::min(piece, both.size() - at));
            while (auto frame = reader.next())
                frames.push_back(std::move(*frame));
        }
        ASSERT_EQ(frames.size(), 2u) << name;
        EXPECT_EQ(frames[0].page, 7u) << name;
        EXPECT_EQ(frames[0].world, 1u) << name;
        EXPECT_EQ(frames[0].text, "first") << name;
        EXPECT_EQ(frames[1].world, 2u) << name;
        EXPECT_EQ(frames[1].text, "") << name;
        EXPECT_FALSE(reader.broken()) << name;
    }
}

// Builds only a frame header: the 32-bit length in this machine's byte order, then zeroed ids and
// no text. This feeds the reader and the server lengths the encoder would never produce.
std::string header_of_length(std::uint32_t length)
{
    return std::string(reinterpret_cast<char const*>(&length), sizeof length) + std::string(pipe::ids_size, '\0');
}

TEST(PipeFrames, AFrameLengthMustFitIn32Bits)
{
    constexpr std::size_t most = std::numeric_limits<std::uint32_t>::max();
    struct Case {
        std::size_t text;
        std::optional<std::uint32_t> length;
    };
    // The length counts the ids plus the text but not itself. Empty text gives 16, text of most-16
    // bytes gives exactly the 32-bit maximum, and one byte more gives no length. A size near
    // SIZE_MAX must not wrap round to a small value.
    for (auto const& [text, length] : { Case { 0, 16 }, Case { most - 16, std::uint32_t(most) }, Case { most - 15, std::nullopt }, Case { SIZE_MAX - 8, std::nullopt } })
        EXPECT_EQ(pipe::frame_length(text), length) << text;
}

TEST(PipeFrames, AFrameOverTheLimitOrShorterThanItsIdsBreaksTheReader)
{
    // Only the header of the large frame arrives: the reader breaks without waiting for its text.
    auto large = frame(1, 1, std::string(65, 'x')).substr(0, pipe::header_size);
    // Lengths 0 and 4 are shorter than the ids, the large frame's 65-byte text is over the
    // reader's limit of 64, and 0xffffffff is over it too.
    for (auto const& bytes : { header_of_length(0), header_of_length(4), large, header_of_length(0xffffffff) }) {
        pipe::FrameReader reader(64);
        reader.append(bytes.data(), bytes.size());
        EXPECT_FALSE(reader.next());
        EXPECT_TRUE(reader.broken());
        // A full, well-formed frame after the break still yields nothing: a broken reader stays
        // broken.
        reader.append(frame(1, 1, "late").data(), pipe::header_size + 4);
        EXPECT_FALSE(reader.next());
    }
}

bool connect_socket(int fd, std::string const& path)
{
    auto target = unix_socket_address(path);
    // False when no socket address can be made from the path, as well as when connect fails.
    return target && ::connect(fd, reinterpret_cast<sockaddr*>(&*target), sizeof *target) == 0;
}

// Turns the default main context until `done` or ten seconds passed; `done`'s last answer.
template<typename Done>
bool turn_until(Done done)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < end) {
        while (g_main_context_iteration(nullptr, FALSE)) { }
        g_usleep(1000);
    }
    return done();
}

// One end of the pipe as a web process would hold it, in this thread; the server's end runs on
// the default main context, which the test turns.
class Peer {
public:
    // The socket is blocking, but every read uses MSG_DONTWAIT, so the test thread never stalls
    // while the server needs the main context turned.
    explicit Peer(std::string const& address)
        : m_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        m_connected = connect_socket(m_fd, address);
    }
    ~Peer() { ::close(m_fd); }

    bool connected() const { return m_connected; }
    // MSG_NOSIGNAL makes a write to a closed socket fail instead of raising SIGPIPE. The assertion
    // needs every byte taken in one call.
    void send(std::string const& bytes) { ASSERT_EQ(::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size())); }

    // Turns the main context and reads until `want` bytes came or the server closed; false on a close.
    bool read(std::size_t want, std::string& got)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (got.size() < want && std::chrono::steady_clock::now() < end) {
            // The server's end lives on this thread's main context, so it reads, writes or closes
            // only during these iterations.
            while (g_main_context_iteration(nullptr, FALSE)) { }
            char chunk[65536];
            auto count = ::recv(m_fd, chunk, sizeof chunk, MSG_DONTWAIT);
            // A close with our bytes unread there comes as a reset.
            if (count == 0 || (count < 0 && errno == ECONNRESET))
                return false;
            if (count > 0)
                got.append(chunk, std::size_t(count));
            else
                g_usleep(1000);
        }
        return true;
    }

    bool closed_by_server()
    {
        std::string got;
        // Asking for SIZE_MAX bytes means read returns false only on a close; otherwise it returns
        // true after the ten seconds. An empty result means the server sent nothing before
        // closing.
        return !read(SIZE_MAX, got) && got.empty();
    }

    // Nothing to read and no close, right now.
    bool open_and_quiet()
    {
        char byte;
        // recv returns 0 on a close, so only a failure with EAGAIN or EWOULDBLOCK means the
        // connection is open with nothing waiting.
        return ::recv(m_fd, &byte, 1, MSG_DONTWAIT) < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }

private:
    int m_fd;
    bool m_connected { false };
};

// What the handler saw: every call frame in arrival order, and the connection of the latest one,
// through which a test sends answers back.
struct Recorded {
    std::vector<pipe::Frame> calls;
    std::shared_ptr<PipeConnection> connection;
};

std::unique_ptr<PipeServer> listening(Recorded& recorded, PipeLimits limits = {})
{
    // The handler captures recorded by reference, so recorded must outlive the server. The handler
    // never receives the secret frame itself.
    auto server = PipeServer::listen("the-secret-of-this-run", [&recorded](std::shared_ptr<PipeConnection> const& connection, pipe::Frame frame) {
        recorded.connection = connection;
        recorded.calls.push_back(std::move(frame));
    }, limits);
    EXPECT_TRUE(server.is_ok());
    return server.is_ok() ? server.release_value() : nullptr;
}

TEST(PipeServer, CallsAfterTheSecretReachTheHandlerInOrderAndAnswersGoBack)
{
    Recorded recorded;
    auto server = listening(recorded);
    ASSERT_TRUE(server);
    Peer peer(server->address());
    ASSERT_TRUE(peer.connected());
    // Three frames in one write: the server consumes the secret frame, so only the two calls are
    // recorded.
    peer.send(frame(0, 0, "the-secret-of-this-run") + frame(3, 9, "one") + frame(3, 10, "two"));
    turn_until([&] { return recorded.calls.size() >= 2; });
    ASSERT_EQ(recorded.calls.size(), 2u);
    EXPECT_EQ(recorded.calls[0].text, "one");
    EXPECT_EQ(recorded.calls[1].page, 3u);
    EXPECT_EQ(recorded.calls[1].world, 10u);
    EXPECT_EQ(recorded.calls[1].text, "two");

    // Larger than the socket holds: the server queues the rest and never waits on the socket.
    std::string large(8 * 1024 * 1024, 'a');
    // 8 MiB is more than the socket takes at once, so send returns with the rest queued. peer.read
    // turns the main context, which lets the server write out the queue as the peer drains it.
    recorded.connection->send(3, 10, large);
    std::string got;
    ASSERT_TRUE(peer.read(pipe::header_size + large.size(), got));
    EXPECT_EQ(got, frame(3, 10, large));
}

TEST(PipeServer, AConnectionThatDoesNotBeginWithTheSecretIsClosedUnheard)
{
    std::string const secret = "the-secret-of-this-run";
    struct Case {
        char const* name;
        std::string bytes;
    };
    // Each case breaks one rule of the first frame: a wrong secret, a non-zero page, a non-zero
    // world, a length over the limit, or a length too long to be the secret.
    Case const cases[] = {
        { "another secret, then a call", frame(0, 0, "not-the-secret-of-it") + frame(1, 1, "call") },
        { "a call first", frame(1, 1, "the-secret-of-this-run") },
        { "the secret from a world", frame(0, 1, "the-secret-of-this-run") },
        { "a first frame over the size limit", header_of_length(0x7fffffff) },
        // Only its header comes: the server doesn't wait for a text longer than the secret.
        { "a first frame longer than the secret", header_of_length(std::uint32_t(pipe::ids_size + secret.size() + 1)) },
    };
    // Closed long before the deadline for the secret.
    PipeLimits limits;
    // The secret deadline is a minute and closed_by_server waits at most ten seconds, so any close
    // seen here comes from the check of the first frame, not from the deadline.
    limits.secret_deadline_ms = 60'000;
    for (auto const& [name, bytes] : cases) {
        Recorded recorded;
        auto server = listening(recorded, limits);
        ASSERT_TRUE(server);
        Peer peer(server->address());
        ASSERT_TRUE(peer.connected()) << name;
        peer.send(bytes);
        EXPECT_TRUE(peer.closed_by_server()) << name;
        // In the first case, the call after the wrong secret must not reach the handler either.
        EXPECT_TRUE(recorded.calls.empty()) << name;
    }
}

TEST(PipeServer, TheSocketIsInAFolderOfTheRuntimeFolderThatOnlyTheUserMayEnter)
{
    Recorded recorded;
    auto server = listening(recorded);
    ASSERT_TRUE(server);
    // The socket is expected at runtime folder / own folder / socket, so the parent of its folder
    // is the user runtime folder.
    std::string path = server->address();
    GCharPtr folder(g_path_get_dirname(path.c_str()));
    GCharPtr parent(g_path_get_dirname(folder.get()));
    EXPECT_STREQ(parent.get(), g_get_user_runtime_dir());
    struct stat found {};
    ASSERT_EQ(::lstat(folder.get(), &found), 0) << path;
    EXPECT_TRUE(S_ISDIR(found.st_mode));
    // Mode 0700 and ownership by the effective user mean no other user may enter the folder to
    // reach the socket.
    EXPECT_EQ(found.st_mode & 07777, 0700u);
    EXPECT_EQ(found.st_uid, ::geteuid());
    ASSERT_EQ(::lstat(path.c_str(), &found), 0);
    EXPECT_TRUE(S_ISSOCK(found.st_mode));

    server.reset();
    // Destroying the server removes the folder along with the socket.
    EXPECT_NE(::lstat(folder.get(), &found), 0) << "the folder outlived the server";
}

TEST(PipeServer, AnotherUserCannotConnect)
{
    // Changing to another uid needs root, so other runs skip.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can try to connect as another user";
    // A runtime folder that everyone may enter, so that only the server's own folder keeps the other user out.
    GCharPtr runtime(g_dir_make_tmp("quill-runtime-XXXXXX", nullptr));
    ASSERT_TRUE(runtime);
    ASSERT_EQ(::chmod(runtime.get(), 0755), 0);
    g_setenv("XDG_RUNTIME_DIR", runtime.get(), TRUE);
    // GLib keeps the runtime folder from the first time it is read, so the variable only takes
    // effect in a process that had not read it yet.
    if (std::string_view(g_get_user_runtime_dir()) != runtime.get()) {
        g_rmdir(runtime.get());
        GTEST_SKIP() << "this process read its runtime folder before; run the test in a process of its own, as ctest does";
    }
    Recorded recorded;
    auto server = listening(recorded);
    ASSERT_TRUE(server);
    auto address = server->address();
    pid_t child = ::fork();
    if (child == 0) {
        // Groups and gid are dropped before uid, because after setuid the process no longer has
        // the privilege to change them.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        // Exit 6 if the child cannot even enter the runtime folder, since the test would then
        // prove nothing about the server's own folder.
        if (::access(runtime.get(), X_OK) != 0)
            ::_exit(6);
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (connect_socket(fd, address))
            ::_exit(4);
        ::_exit(errno == EACCES ? 0 : 5);
    }
    int status = 0;
    // The main context is turned while waiting, so the server can accept and record anything the
    // child manages to send.
    turn_until([&] { return ::waitpid(child, &status, WNOHANG) == child; });
    server.reset();
    g_rmdir(runtime.get());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: no setuid, 4: connected, 5: another failure than EACCES, 6: the runtime folder was closed to it";
    EXPECT_TRUE(recorded.calls.empty());
}

TEST(PipeServer, OnlyAFewConnectionsMayWaitToGiveTheSecret)
{
    Recorded recorded;
    PipeLimits limits;
    // Only two connections may wait for the secret at once, so the third is closed while the first
    // two stay open.
    limits.max_waiting_connections = 2;
    auto server = listening(recorded, limits);
    ASSERT_TRUE(server);
    Peer first(server->address()), second(server->address()), third(server->address());
    ASSERT_TRUE(first.connected() && second.connected() && third.connected());
    EXPECT_TRUE(third.closed_by_server());
    EXPECT_TRUE(first.open_and_quiet());
    EXPECT_TRUE(second.open_and_quiet());

    // A connection that gave the secret waits no longer, and makes room for another.
    first.send(frame(0, 0, "the-secret-of-this-run") + frame(1, 1, "first"));
    ASSERT_TRUE(turn_until([&] { return recorded.calls.size() == 1; }));
    Peer fourth(server->address());
    // The fourth is accepted because the first, having given the secret, no longer counts as
    // waiting.
    fourth.send(frame(0, 0, "the-secret-of-this-run") + frame(1, 2, "fourth"));
    ASSERT_TRUE(turn_until([&] { return recorded.calls.size() == 2; }));
    EXPECT_EQ(recorded.calls[1].text, "fourth");
}

TEST(PipeServer, AConnectionThatIsSlowToGiveTheSecretIsClosed)
{
    Recorded recorded;
    PipeLimits limits;
    // Each connection has 200 ms from connecting to give the secret frame.
    limits.secret_deadline_ms = 200;
    auto server = listening(recorded, limits);
    ASSERT_TRUE(server);
    Peer slow(server->address()), prompt(server->address());
    prompt.send(frame(0, 0, "the-secret-of-this-run"));
    // Part of a frame doesn't put the deadline off.
    slow.send(frame(0, 0, "the-secret-of-this-run").substr(0, pipe::header_size + 3));
    EXPECT_TRUE(slow.closed_by_server());

    // This is sent after the deadline on the connection that gave the secret in time: the deadline
    // applies only until the secret arrives.
    prompt.send(frame(1, 1, "after the deadline"));
    ASSERT_TRUE(turn_until([&] { return recorded.calls.size() == 1; }));
    EXPECT_EQ(recorded.calls[0].text, "after the deadline");
}

// Lowers the limit on open descriptors and takes every free one, until released.
class DescriptorsTaken {
public:
    DescriptorsTaken()
    {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        auto lower = m_saved;
        // A soft limit of at most 256 keeps short the loop that takes every free descriptor.
        lower.rlim_cur = std::min<rlim_t>(lower.rlim_cur, 256);
        ::setrlimit(RLIMIT_NOFILE, &lower);
        // Opens until open fails; the test expects EMFILE through error().
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            m_taken.push_back(fd);
        m_error = errno;
    }
    ~DescriptorsTaken() { release(); }

    int error() const { return m_error; }
    void release()
    {
        for (int fd : m_taken)
            ::close(fd);
        m_taken.clear();
        ::setrlimit(RLIMIT_NOFILE, &m_saved);
    }

private:
    rlimit m_saved {};
    std::vector<int> m_taken;
    int m_error { 0 };
};

TEST(PipeServer, OutOfDescriptorsTheServerRestsAndThenAcceptsAgain)
{
    Recorded recorded;
    PipeLimits limits;
    // After a failed accept the server rests 100 ms before trying again.
    limits.accept_rest_ms = 100;
    auto server = listening(recorded, limits);
    ASSERT_TRUE(server);
    // The client socket is made before the descriptors are taken. connect needs no new descriptor,
    // but the server's accept does, and it fails with EMFILE.
    int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    DescriptorsTaken taken;
    ASSERT_EQ(taken.error(), EMFILE);
    // connect succeeds into the listen backlog even though accept cannot take the connection yet.
    ASSERT_TRUE(connect_socket(client, server->address()));
    auto hello = frame(0, 0, "the-secret-of-this-run") + frame(1, 1, "call");
    ASSERT_EQ(::send(client, hello.data(), hello.size(), MSG_NOSIGNAL), ssize_t(hello.size()));

    // A second of the loop, waiting for events: it turns for the rests, not for every failed accept.
    bool second_passed = false;
    // A one-second timer. Each iteration below blocks until an event, so turns counts real
    // wake-ups.
    g_timeout_add(1000, [](gpointer flag) -> gboolean { *static_cast<bool*>(flag) = true; return G_SOURCE_REMOVE; }, &second_passed);
    int turns = 0;
    while (!second_passed) {
        g_main_context_iteration(nullptr, TRUE);
        ++turns;
    }
    taken.release();
    // Resting 100 ms gives about ten retries in the second. A server that retried on every
    // readable event would spin far past 200.
    EXPECT_LT(turns, 200);

    // After release, the next retry accepts the waiting connection and its call reaches the
    // handler.
    EXPECT_TRUE(turn_until([&] { return recorded.calls.size() == 1; })) << "the waiting connection was not taken";
    ::close(client);
}

TEST(PipeServer, APeerThatLeavesItsAnswersUnreadIsCutOff)
{
    Recorded recorded;
    PipeLimits limits;
    // Bounds the answer bytes queued but not yet read by the peer, here 1 MiB.
    limits.max_unread_answers = 1024 * 1024;
    auto server = listening(recorded, limits);
    ASSERT_TRUE(server);
    Peer peer(server->address());
    peer.send(frame(0, 0, "the-secret-of-this-run") + frame(1, 1, "call"));
    ASSERT_TRUE(turn_until([&] { return recorded.connection != nullptr; }));

    // One answer longer than the bound still goes whole to a peer that reads.
    std::string large(4 * 1024 * 1024, 'a');
    // A single 4 MiB answer goes out whole because the peer is reading while the server drains it.
    recorded.connection->send(1, 1, large);
    std::string got;
    ASSERT_TRUE(peer.read(pipe::header_size + large.size(), got));
    EXPECT_EQ(got.size(), pipe::header_size + large.size());

    // Answers that pile up while the peer reads nothing close the connection.
    std::string answer(256 * 1024, 'b');
    // 64 answers of 256 KiB, 16 MiB in all, pile up while the peer reads nothing. Once the unread
    // bytes pass the bound, the server closes the connection.
    for (int i = 0; i < 64; ++i)
        recorded.connection->send(1, 1, answer);
    got.clear();
    EXPECT_FALSE(peer.read(SIZE_MAX, got)) << "the connection stayed open";
    // The peer sees the close before it receives everything that was sent.
    EXPECT_LT(got.size(), 64 * answer.size());
}

TEST(PipeServer, RefusedConnectionsGetAFewLinesASecondOnStandardError)
{
    Recorded recorded;
    auto server = listening(recorded);
    ASSERT_TRUE(server);
    auto refuse = [&] {
        Peer peer(server->address());
        peer.send(frame(0, 0, "not-the-secret-of-it"));
        EXPECT_TRUE(peer.closed_by_server());
    };
    auto now = std::chrono::steady_clock::now();
    // Freezes the log's clock, so all 60 refusals below fall within one second.
    refused_connection_log().set_clock([&now] { return now; });
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 60; ++i)
        refuse();
    auto burst = ::testing::internal::GetCapturedStderr();
    // However many refusals come within that second, at most five lines reach standard error.
    EXPECT_LE(std::count(burst.begin(), burst.end(), '\n'), 5) << burst;

    // Moving the frozen clock past a second lets the log write again.
    now += std::chrono::milliseconds(1100);
    ::testing::internal::CaptureStderr();
    refuse();
    auto later = ::testing::internal::GetCapturedStderr();
    // Restores the real clock so later tests don't run on the frozen one.
    refused_connection_log().set_clock(std::chrono::steady_clock::now);
    // The first refusal after the pause logs its reason followed by a parenthesised remark
    // beginning with "and", checked up to that point.
    EXPECT_NE(later.find("refused a connection to the call pipe: its first frame was not this run's secret (and "), std::string::npos) << later;
}

} // namespace

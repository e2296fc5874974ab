/*
 * Tests the pipe framing and server. FrameReader must rebuild frames from any chunking and break
 * for good on bad lengths. PipeServer must take calls only after a first secret frame with page
 * and world 0, deliver them in order, refuse other users, and queue large answers. Peer connects
 * to the server's abstract Unix socket, and because the server runs on the default main context in
 * this thread, it turns that context while waiting.
 */
#include "shell/PipeTransport.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <glib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quill::shell;

namespace {

TEST(PipeFrames, AReaderCutsWhatItGetsIntoFrames)
{
    // Two frames back to back; the second has empty text.
    auto both = pipe::encode(7, 1, "first") + pipe::encode(7, 2, "");
    struct Case {
        char const* name;
        std::size_t piece; // bytes handed over at a time
    };
    // The same bytes are fed whole, a byte at a time, and in fives; the frames must come out the
    // same.
    for (auto const& [name, piece] : { Case { "all at once", both.size() }, Case { "a byte at a time", 1 }, Case { "in pieces of five", 5 } }) {
        // A limit of 64, which the 65-byte text of the next test exceeds.
        pipe::FrameReader reader(64);
        std::vector<pipe::Frame> frames;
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

TEST(PipeFrames, AFrameOverTheLimitOrShorterThanItsIdsBreaksTheReader)
{
    // A length prefix of 4, in host byte order, too short to cover the ids that follow.
    std::uint32_t too_short = 4;
    std::string short_frame(reinterpret_cast<char const*>(&too_short), sizeof too_short);
    short_frame += std::string(pipe::ids_size, '\0');
    // Only the header of the large frame arrives: the reader breaks without waiting for its text.
    auto large = pipe::encode(1, 1, std::string(65, 'x')).substr(0, pipe::header_size);
    for (auto const& bytes : { short_frame, large }) {
        pipe::FrameReader reader(64);
        reader.append(bytes.data(), bytes.size());
        EXPECT_FALSE(reader.next());
        EXPECT_TRUE(reader.broken());
        // A broken reader stays broken: even a complete valid frame is not returned.
        reader.append(pipe::encode(1, 1, "late").data(), pipe::header_size + 4);
        EXPECT_FALSE(reader.next());
    }
}

// One end of the pipe as a web process would hold it, in this thread; the server's end runs on
// the default main context, which the test turns.
class Peer {
public:
    explicit Peer(std::string const& address)
        : m_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_un target {};
        target.sun_family = AF_UNIX;
        // sun_path[0] stays zero, which selects the abstract namespace; the length counts the
        // leading NUL plus the address, with no terminator.
        std::memcpy(target.sun_path + 1, address.data(), address.size());
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&target), socklen_t(offsetof(sockaddr_un, sun_path) + 1 + address.size())) == 0;
    }
    ~Peer() { ::close(m_fd); }

    bool connected() const { return m_connected; }
    void send(std::string const& bytes) { ASSERT_EQ(::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size())); }

    // Turns the main context and reads until `want` bytes came or the server closed; false on a close.
    bool read(std::size_t want, std::string& got)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (got.size() < want && std::chrono::steady_clock::now() < end) {
            // Runs the pending main-context work so the server side makes progress in this thread.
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
        // SIZE_MAX makes read run until a close or the 10-second timeout; true only if the server
        // closed without sending anything.
        return !read(SIZE_MAX, got) && got.empty();
    }

private:
    int m_fd;
    bool m_connected { false };
};

struct Recorded {
    std::vector<pipe::Frame> calls;
    std::shared_ptr<PipeConnection> connection;
};

std::unique_ptr<PipeServer> listening(Recorded& recorded)
{
    // The handler keeps the connection so the test can answer on it later.
    auto server = PipeServer::listen("the-secret-of-this-run", [&recorded](std::shared_ptr<PipeConnection> const& connection, pipe::Frame frame) {
        recorded.connection = connection;
        recorded.calls.push_back(std::move(frame));
    });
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
    // The secret frame uses page 0 and world 0, and two calls follow in the same send.
    peer.send(pipe::encode(0, 0, "the-secret-of-this-run") + pipe::encode(3, 9, "one") + pipe::encode(3, 10, "two"));
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (recorded.calls.size() < 2 && std::chrono::steady_clock::now() < end) {
        while (g_main_context_iteration(nullptr, FALSE)) { }
        g_usleep(1000);
    }
    ASSERT_EQ(recorded.calls.size(), 2u);
    EXPECT_EQ(recorded.calls[0].text, "one");
    EXPECT_EQ(recorded.calls[1].page, 3u);
    EXPECT_EQ(recorded.calls[1].world, 10u);
    EXPECT_EQ(recorded.calls[1].text, "two");

    // Larger than the socket holds: the server queues the rest and never waits on the socket.
    std::string large(8 * 1024 * 1024, 'a');
    recorded.connection->send(3, 10, large);
    std::string got;
    // The peer must receive exactly one frame: the header plus all 8 MiB of text.
    ASSERT_TRUE(peer.read(pipe::header_size + large.size(), got));
    EXPECT_EQ(got, pipe::encode(3, 10, large));
}

TEST(PipeServer, AConnectionThatDoesNotBeginWithTheSecretIsClosedUnheard)
{
    std::uint32_t huge = 0x7fffffff;
    struct Case {
        char const* name;
        std::string bytes;
    };
    Case const cases[] = {
        { "another secret, then a call", pipe::encode(0, 0, "not-the-secret-of-it") + pipe::encode(1, 1, "call") },
        { "a call first", pipe::encode(1, 1, "the-secret-of-this-run") },
        { "the secret from a world", pipe::encode(0, 1, "the-secret-of-this-run") },
        { "a first frame over the size limit", std::string(reinterpret_cast<char const*>(&huge), sizeof huge) + std::string(pipe::ids_size, '\0') },
    };
    for (auto const& [name, bytes] : cases) {
        Recorded recorded;
        auto server = listening(recorded);
        ASSERT_TRUE(server);
        Peer peer(server->address());
        ASSERT_TRUE(peer.connected()) << name;
        peer.send(bytes);
        EXPECT_TRUE(peer.closed_by_server()) << name;
        EXPECT_TRUE(recorded.calls.empty()) << name;
    }
}

TEST(PipeServer, AConnectionFromAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can connect as another user";
    Recorded recorded;
    auto server = listening(recorded);
    ASSERT_TRUE(server);
    auto address = server->address();
    pid_t child = ::fork();
    if (child == 0) {
        // Switches the child to a uid other than the server's, which is root here.
        if (::setuid(65534) != 0)
            ::_exit(3);
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un target {};
        target.sun_family = AF_UNIX;
        std::memcpy(target.sun_path + 1, address.data(), address.size());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&target), socklen_t(offsetof(sockaddr_un, sun_path) + 1 + address.size())) != 0)
            ::_exit(4);
        auto hello = pipe::encode(0, 0, "the-secret-of-this-run") + pipe::encode(1, 1, "call");
        ::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL);
        char byte;
        ::_exit(::recv(fd, &byte, 1, 0) <= 0 ? 0 : 5);
    }
    int status = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Keeps turning the main context while waiting, so the server can accept the child's
    // connection and refuse it.
    while (::waitpid(child, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < end) {
        while (g_main_context_iteration(nullptr, FALSE)) { }
        g_usleep(1000);
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: no setuid, 4: no connection, 5: not closed";
    EXPECT_TRUE(recorded.calls.empty());
}

} // namespace

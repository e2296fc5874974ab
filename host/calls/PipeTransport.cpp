/*
 * Runs the call pipe: a Unix stream socket in a folder only the user can enter. The web-process
 * extension reaches it through the address and secret given to it as initialisation data.
 * PipeServer accepts connections from the same user, each a PipeConnection whose first frame must
 * be this run's secret, with page and world 0, within the deadline; until then no frame may be
 * longer than the secret. After that each frame is a call for the server's handler, which
 * start_pipe_transport makes bind to a web view by page id, parse and dispatch with a
 * PipeResponder. Answers go back as frames carrying the call's ids, queued in m_out and written as
 * the socket takes them.
 */
#include "PipeTransport.h"

#include "CallDelivery.h"
#include "CallParsing.h"
#include "CallReceiver.h"
#include "DroppedCalls.h"
#include "platform/GUniquePtr.h"
#include "platform/MainThread.h"
#include "platform/RateLimitedLog.h"
#include "platform/SameSecret.h"
#include "platform/UnixSocket.h"
#include "TextResponder.h"
#include "Z85.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <glib-unix.h>
#include <glib/gstdio.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <webkit2/webkit2.h>

namespace quill::shell {

// Outside processes can make these as fast as they like.
RateLimitedLog& refused_connection_log()
{
    static RateLimitedLog log("quillmere: refused a connection to the call pipe: ");
    return log;
}

namespace {

// This guarantees that no call the host would read is too long for a pipe frame.
static_assert(pipe::max_call_text > max_call_body_size, "the pipe carries every call that the host would read");
constexpr std::size_t read_chunk = 64 * 1024;

void report_refused(char const* why)
{
    refused_connection_log().report(why);
}

class PipeResponder final : public TextResponder {
public:
    // The responder holds only a weak reference, so an answer for a connection that has since
    // closed is dropped. The page and world ids let the answer frame carry its call's ids back.
    PipeResponder(std::weak_ptr<PipeConnection> connection, pipe::Frame const& call, std::uint32_t callback, std::uint32_t error)
        : TextResponder(callback, error)
        , m_connection(std::move(connection))
        , m_page(call.page)
        , m_world(call.world)
    {
    }

private:
    void deliver(std::string text) override
    {
        if (is_main_thread()) {
            if (auto connection = m_connection.lock())
                connection->send(m_page, m_world, text);
            return;
        }
        // The connection is touched only on the main thread. Off it, the task copies the weak
        // reference and the ids and checks the connection there.
        post_to_main([connection = m_connection, page = m_page, world = m_world, text = std::move(text)] {
            if (auto alive = connection.lock())
                alive->send(page, world, text);
        });
    }

    std::weak_ptr<PipeConnection> m_connection;
    std::uint64_t m_page;
    std::uint64_t m_world;
};

} // namespace

PipeConnection::PipeConnection(UniqueFd fd, PipeServer& server)
    : m_fd(std::move(fd))
    , m_server(&server)
    , m_reader(server.m_secret.size()) // until the secret came, no frame may be longer than it
{
    // HUP and ERR are watched along with IN, so a hung-up peer also runs read_frames, whose recv
    // then returns 0 or an error and closes the connection.
    m_read_watch = g_unix_fd_add(m_fd.get(), GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), [](int, GIOCondition, gpointer data) -> gboolean {
        return static_cast<PipeConnection*>(data)->read_frames() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE; }, this);
    // The timer takes a strong reference because close makes the server forget the connection,
    // which can drop its last other reference. m_deadline is zeroed first so close doesn't remove
    // the running source; returning G_SOURCE_REMOVE removes it.
    m_deadline = g_timeout_add(server.m_limits.secret_deadline_ms, [](gpointer data) -> gboolean {
        auto* connection = static_cast<PipeConnection*>(data);
        auto self = connection->shared_from_this();
        connection->m_deadline = 0;
        report_refused("it did not give the secret in time");
        connection->close();
        return G_SOURCE_REMOVE; }, this);
}

PipeConnection::~PipeConnection()
{
    for (auto source : { m_read_watch, m_write_watch, m_deadline }) {
        if (source)
            g_source_remove(source);
    }
}

void PipeConnection::close()
{
    if (!m_fd)
        return;
    // A watch may be removed from its own callback too; that callback then only returns.
    for (auto* source : { &m_read_watch, &m_write_watch, &m_deadline }) {
        if (*source)
            g_source_remove(std::exchange(*source, 0));
    }
    m_fd.reset();
    m_out.clear();
    // m_server is cleared before forget, so from then on send and read_frames treat the connection
    // as detached.
    if (m_server)
        std::exchange(m_server, nullptr)->forget(this);
}

bool PipeConnection::read_frames()
{
    // The handler or close can make the server drop its reference, so this keeps the connection
    // alive until the method returns.
    auto self = shared_from_this();
    char chunk[read_chunk];
    for (;;) {
        auto count = ::recv(m_fd.get(), chunk, sizeof chunk, MSG_DONTWAIT);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // recv gives 0 when the peer has closed, and any other error closes the connection too.
        // m_read_watch is zeroed because returning false already removes this watch.
        if (count <= 0) {
            m_read_watch = 0;
            close();
            return false;
        }
        m_reader.append(chunk, std::size_t(count));
        while (auto frame = m_reader.next()) {
            // The server's destructor nulls m_server, so frames read after that are left alone.
            if (!m_server) {
                m_read_watch = 0;
                return false;
            }
            if (!m_trusted) {
                // With a 40-character secret, for example, a first frame with 41 text bytes has
                // already broken the reader, so the text here is at most the secret's length. Any
                // other text, or a page or world id other than 0, refuses the connection.
                if (frame->page != 0 || frame->world != 0 || !same_secret(frame->text, m_server->m_secret)) {
                    report_refused("its first frame was not this run's secret");
                    m_read_watch = 0;
                    close();
                    return false;
                }
                m_trusted = true;
                // From here on a frame may carry a whole call. continue goes on with any frames
                // already buffered after the secret.
                m_reader.set_max_text(pipe::max_call_text);
                if (m_deadline)
                    g_source_remove(std::exchange(m_deadline, 0));
                continue;
            }
            m_server->m_handler(self, std::move(*frame));
            // The handler may have closed the connection, for instance when an answer it sent
            // overflowed the queue.
            if (!m_fd) {
                m_read_watch = 0;
                return false;
            }
        }
        if (m_reader.broken()) {
            report_refused(m_trusted ? "a call was over the size limit" : "its first frame was over the size limit");
            m_read_watch = 0;
            close();
            return false;
        }
        // A short read is taken to mean the socket is drained, so no further recv is made; a full
        // chunk means more may be waiting.
        if (std::size_t(count) < sizeof chunk)
            break;
    }
    return true;
}

void PipeConnection::send(std::uint64_t page, std::uint64_t world, std::string_view text)
{
    if (!m_fd || !m_server)
        return;
    auto frame = pipe::encode(page, world, text);
    // A web process that stopped reading must not make the host keep every answer it is given.
    if (!frame || m_out.size() > m_server->m_limits.max_unread_answers) {
        std::fprintf(stderr, "quillmere: closed a connection of the call pipe: %s\n",
            frame ? "its web process left too many answers unread" : "an answer was too long for a frame");
        close();
        return;
    }
    bool idle = m_out.empty();
    m_out += *frame;
    // Only a queue that was empty starts a write here. The write watch is added when that write
    // leaves bytes, and it removes itself once the queue is empty.
    if (idle && write_queued() && !m_write_watch) {
        m_write_watch = g_unix_fd_add(m_fd.get(), G_IO_OUT, [](int, GIOCondition, gpointer data) -> gboolean {
            auto* connection = static_cast<PipeConnection*>(data);
            if (connection->write_queued())
                return G_SOURCE_CONTINUE;
            connection->m_write_watch = 0;
            return G_SOURCE_REMOVE; }, this);
    }
}

// Writes what it can; true while some of it waits for the socket.
bool PipeConnection::write_queued()
{
    while (!m_out.empty() && m_fd) {
        // MSG_NOSIGNAL makes a closed peer give an error rather than SIGPIPE, and MSG_DONTWAIT
        // keeps the main loop from blocking.
        auto count = ::send(m_fd.get(), m_out.data(), m_out.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        // On any other error the queued answers are dropped; the connection itself is not closed
        // here.
        if (count < 0) {
            m_out.clear();
            return false;
        }
        m_out.erase(0, std::size_t(count));
    }
    return false;
}

Result<std::unique_ptr<PipeServer>> PipeServer::listen(std::string secret, CallHandler handler, PipeLimits limits)
{
    std::unique_ptr<PipeServer> server(new PipeServer);
    server->m_secret = std::move(secret);
    server->m_handler = std::move(handler);
    server->m_limits = limits;
    // Only the user may enter the folder, so no other user can reach the socket at all.
    GCharPtr folder(g_build_filename(g_get_user_runtime_dir(), "quillmere-XXXXXX", nullptr));
    // Mode 0700 lets only the user enter the folder, and mkdtemp replaces the XXXXXX with a unique
    // name.
    if (!g_mkdtemp_full(folder.get(), 0700))
        return make_error("could not make the pipe's folder in " + std::string(g_get_user_runtime_dir()) + ": " + os_error_text(errno));
    server->m_folder = folder.get();
    server->m_address = server->m_folder + "/pipe";
    // From here on m_folder is set, so on any failure the returned server's destructor removes the
    // folder and any socket in it.
    auto address = unix_socket_address(server->m_address);
    if (!address)
        return make_error("the pipe's path is too long for a socket: " + server->m_address);
    server->m_fd = UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!server->m_fd)
        return make_error("could not make the pipe's socket: " + os_error_text(errno));
    if (::bind(server->m_fd.get(), reinterpret_cast<sockaddr*>(&*address), sizeof *address) != 0 || ::listen(server->m_fd.get(), 16) != 0)
        return make_error("could not listen on the pipe's socket: " + os_error_text(errno));
    server->watch_listener();
    return server;
}

PipeServer::~PipeServer()
{
    // Each connection is detached first, so none of them calls forget on the vector while it is
    // being cleared.
    for (auto& connection : m_connections)
        connection->m_server = nullptr;
    m_connections.clear();
    for (auto source : { m_watch, m_rest }) {
        if (source)
            g_source_remove(source);
    }
    remove_socket();
}

void PipeServer::remove_socket()
{
    if (m_folder.empty())
        return;
    // The socket file goes first because g_rmdir removes only an empty folder; clearing m_folder
    // makes a second call do nothing.
    g_unlink(m_address.c_str());
    g_rmdir(m_folder.c_str());
    m_folder.clear();
}

void PipeServer::watch_listener()
{
    m_watch = g_unix_fd_add(m_fd.get(), G_IO_IN, [](int, GIOCondition, gpointer data) -> gboolean {
        return static_cast<PipeServer*>(data)->accept_ready() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE; }, this);
}

bool PipeServer::accept_ready()
{
    for (;;) {
        UniqueFd fd(::accept4(m_fd.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (fd) {
            admit(std::move(fd)); // a connection it refuses closes here
            continue;
        }
        // EINTR and ECONNABORTED leave the listener ready, so accepting goes on. EAGAIN and any
        // other error end this round with the watch kept.
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        if (errno != EMFILE && errno != ENFILE && errno != ENOBUFS && errno != ENOMEM)
            return true;
        // The waiting connection keeps the socket readable: watched on, the loop would spin.
        m_watch = 0;
        // m_watch is zeroed because returning false removes the watch. After accept_rest_ms the
        // timer watches the listener again.
        m_rest = g_timeout_add(m_limits.accept_rest_ms, [](gpointer data) -> gboolean {
            auto* server = static_cast<PipeServer*>(data);
            server->m_rest = 0;
            server->watch_listener();
            return G_SOURCE_REMOVE; }, this);
        return false;
    }
}

bool PipeServer::admit(UniqueFd fd)
{
    ucred peer {};
    socklen_t size = sizeof peer;
    // SO_PEERCRED gives the connecting process's credentials. A different uid is refused, and its
    // fd closes when it goes out of scope.
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid()) {
        report_refused("the peer is another user");
        return false;
    }
    // Only connections that haven't yet given the secret count. With max_waiting_connections 4 and
    // four waiting, for example, a fifth is refused until one of them gives the secret or is
    // closed.
    auto waiting = std::count_if(m_connections.begin(), m_connections.end(), [](auto const& held) { return !held->m_trusted; });
    if (std::size_t(waiting) >= m_limits.max_waiting_connections) {
        report_refused("too many connections are waiting to give the secret");
        return false;
    }
    m_connections.push_back(std::shared_ptr<PipeConnection>(new PipeConnection(std::move(fd), *this)));
    return true;
}

void PipeServer::forget(PipeConnection* connection)
{
    // The connection may be in its own callback: it stays alive until that returns.
    std::erase_if(m_connections, [&](auto const& held) { return held.get() == connection; });
}

std::unique_ptr<PipeServer> start_pipe_transport(WebKitWebContext* context, CallReceiver& app, std::string const& extensions_dir)
{
    // If there is no extensions folder, or no pipe extension in it, the pipe stays off and null is
    // returned.
    if (extensions_dir.empty() || !g_file_test((extensions_dir + "/" + pipe_extension_file).c_str(), G_FILE_TEST_IS_REGULAR))
        return nullptr;
    auto secret = draw_z85_secret("pipe secret");
    if (secret.is_error()) {
        std::fprintf(stderr, "quillmere: the call pipe is off: %s\n", secret.error().message.c_str());
        return nullptr;
    }
    // The handler keeps a reference to app, so the receiver must outlive the server.
    auto server = PipeServer::listen(secret.value(), [&app](std::shared_ptr<PipeConnection> const& connection, pipe::Frame frame) {
        auto* webview = app.webview_with_page_id(frame.page);
        // A frame is accepted only when its page id maps to one of the receiver's web views.
        if (!webview) {
            report_dropped_call("was not a call of this page");
            return;
        }
        auto parsed = parse_call_message(frame.text, app.invoke_key());
        if (!parsed)
            return;
        parsed->request.transport = "pipe";
        auto responder = std::make_shared<PipeResponder>(connection, frame, parsed->request.callback, parsed->request.error);
        dispatch_parsed(app, webview, std::move(*parsed), std::move(responder));
    });
    if (server.is_error()) {
        std::fprintf(stderr, "quillmere: the call pipe is off: %s\n", server.error().message.c_str());
        return nullptr;
    }
    // The extensions folder is set only once the socket is listening, so the extension is loaded
    // only when the pipe is on. The extension receives the socket's address and the secret.
    webkit_web_context_set_web_extensions_directory(context, extensions_dir.c_str());
    webkit_web_context_set_web_extensions_initialization_user_data(context, g_variant_new("(ss)", server.value()->address().c_str(), secret.value().c_str()));
    return server.release_value();
}

} // namespace quill::shell

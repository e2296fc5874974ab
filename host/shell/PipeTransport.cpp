/*
 * Serves calls from the web-process extension over an abstract Unix socket on the main loop.
 * PipeServer listens, refuses peers of another user and owns each accepted PipeConnection; a
 * connection requires its first frame to carry the run's secret, then hands each later frame, with
 * itself, to the server's handler in order. PipeResponder sends answers back through the
 * connection, which queues what the socket can't take yet.
 */
#include "PipeTransport.h"

#include "Application.h"
#include "CallParsing.h"
#include "MainThread.h"
#include "TransportSupport.h"
#include "Z85.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <glib-unix.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <webkit2/webkit2.h>

namespace quill::shell {

namespace {

// Any call body the host would accept fits in a frame, so the reader's limit never refuses a call
// the host would take.
static_assert(pipe::max_call_text > max_call_body_size, "the pipe carries every call that the host would read");
constexpr std::size_t read_chunk = 64 * 1024;

void report_refused(char const* why)
{
    std::fprintf(stderr, "quillmere: refused a connection to the call pipe: %s\n", why);
}

class PipeResponder final : public TextResponder {
public:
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
        // deliver can run on any thread, but the connection is used only on the main thread, so
        // off it the answer is posted there; a connection gone by then drops it.
        if (is_main_thread()) {
            if (auto connection = m_connection.lock())
                connection->send(m_page, m_world, text);
            return;
        }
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

PipeConnection::PipeConnection(int fd, PipeServer& server)
    : m_fd(fd)
    , m_server(&server)
    , m_reader(pipe::max_call_text)
{
    // The watch gets a raw this; the callback's false return ends the source, and the destructor
    // removes any watch still registered.
    m_read_watch = g_unix_fd_add(m_fd, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), [](int, GIOCondition, gpointer data) -> gboolean {
        return static_cast<PipeConnection*>(data)->read_ready() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE; }, this);
}

PipeConnection::~PipeConnection()
{
    if (m_read_watch)
        g_source_remove(m_read_watch);
    if (m_write_watch)
        g_source_remove(m_write_watch);
    if (m_fd >= 0)
        ::close(m_fd);
}

void PipeConnection::close()
{
    // The watch whose callback is running ends by its return value, not here.
    if (m_fd < 0)
        return;
    ::close(m_fd);
    // Marking the fd closed makes later close() and send() calls do nothing; queued output and the
    // write watch are dropped, and forget runs once because m_server is cleared before it is
    // called.
    m_fd = -1;
    m_out.clear();
    if (m_write_watch)
        g_source_remove(std::exchange(m_write_watch, 0));
    if (m_server)
        std::exchange(m_server, nullptr)->forget(this);
}

bool PipeConnection::read_ready()
{
    // Holds the connection for the whole callback: close() makes the server drop its reference,
    // which may be the last, and the handler is given this pointer.
    auto self = shared_from_this();
    char chunk[read_chunk];
    for (;;) {
        // Reads without blocking; EAGAIN ends the pass with the watch kept, while end of stream
        // (0) or any other error closes the connection and ends the watch.
        auto count = ::recv(m_fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (count <= 0) {
            m_read_watch = 0;
            close();
            return false;
        }
        m_reader.append(chunk, std::size_t(count));
        while (auto frame = m_reader.next()) {
            if (!m_server) {
                m_read_watch = 0;
                return false;
            }
            if (!m_trusted) {
                // The first frame only proves the secret: page and world must be zero, it never
                // reaches the handler, and a wrong one closes the connection.
                if (frame->page != 0 || frame->world != 0 || !same_secret(frame->text, m_server->m_secret)) {
                    report_refused("its first frame was not this run's secret");
                    m_read_watch = 0;
                    close();
                    return false;
                }
                m_trusted = true;
                continue;
            }
            m_server->m_handler(self, std::move(*frame));
            if (m_fd < 0) {
                m_read_watch = 0;
                return false;
            }
        }
        // A broken reader means a frame over max_call_text; the report tells whether it was the
        // first frame or a later call.
        if (m_reader.broken()) {
            report_refused(m_trusted ? "a call was over the size limit" : "its first frame was over the size limit");
            m_read_watch = 0;
            close();
            return false;
        }
        // A read shorter than the chunk took all that waited; a full 64 KiB read may leave more,
        // so the loop reads again.
        if (std::size_t(count) < sizeof chunk)
            break;
    }
    return true;
}

void PipeConnection::send(std::uint64_t page, std::uint64_t world, std::string_view text)
{
    if (m_fd < 0)
        return;
    // Only a send that finds the queue empty writes at once; if part stays queued, a G_IO_OUT
    // watch keeps writing until the queue drains, and later frames join the queue it is writing.
    bool idle = m_out.empty();
    m_out += pipe::encode(page, world, text);
    if (idle && write_ready() && !m_write_watch) {
        m_write_watch = g_unix_fd_add(m_fd, G_IO_OUT, [](int, GIOCondition, gpointer data) -> gboolean {
            auto* connection = static_cast<PipeConnection*>(data);
            if (connection->write_ready())
                return G_SOURCE_CONTINUE;
            connection->m_write_watch = 0;
            return G_SOURCE_REMOVE; }, this);
    }
}

// Writes what it can; true while some of it waits for the socket.
bool PipeConnection::write_ready()
{
    // Partial sends trim the queue; MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE, and a
    // hard error discards everything queued.
    while (!m_out.empty() && m_fd >= 0) {
        auto count = ::send(m_fd, m_out.data(), m_out.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        if (count < 0) {
            m_out.clear();
            return false;
        }
        m_out.erase(0, std::size_t(count));
    }
    return false;
}

Result<std::unique_ptr<PipeServer>> PipeServer::listen(std::string secret, CallHandler handler)
{
    std::unique_ptr<PipeServer> server(new PipeServer);
    server->m_secret = std::move(secret);
    server->m_handler = std::move(handler);
    server->m_address = "quillmere-pipe-" + QUILL_TRY(draw_z85_secret("pipe address"));
    server->m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (server->m_fd < 0)
        return make_error("could not make the pipe's socket: " + os_error_text(errno));
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The address is abstract: sun_path[0] stays zero from the initializer and the name follows
    // it, and the length counts only that NUL and the name, so a 30-character name gives
    // sun_path's offset plus 31.
    std::memcpy(address.sun_path + 1, server->m_address.data(), server->m_address.size());
    auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + server->m_address.size());
    if (::bind(server->m_fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(server->m_fd, 16) != 0)
        return make_error("could not listen on the pipe's socket: " + os_error_text(errno));
    server->m_watch = g_unix_fd_add(server->m_fd, G_IO_IN, [](int, GIOCondition, gpointer data) -> gboolean {
        return static_cast<PipeServer*>(data)->accept_ready() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE; }, server.get());
    return server;
}

// Connections still held by a running callback see a null server, so their close() skips forget
// and their reading stops.
PipeServer::~PipeServer()
{
    for (auto& connection : m_connections)
        connection->m_server = nullptr;
    m_connections.clear();
    if (m_watch)
        g_source_remove(m_watch);
    if (m_fd >= 0)
        ::close(m_fd);
}

bool PipeServer::accept_ready()
{
    for (;;) {
        // Accepts every pending connection; EINTR and ECONNABORTED retry, and any other failure,
        // EAGAIN included, ends the pass with the watch kept.
        int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return true;
        }
        ucred peer {};
        socklen_t size = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid()) {
            report_refused("the peer is another user");
            ::close(fd);
            continue;
        }
        m_connections.push_back(std::shared_ptr<PipeConnection>(new PipeConnection(fd, *this)));
    }
}

void PipeServer::forget(PipeConnection* connection)
{
    // The connection may be in its own callback: it stays alive until that returns.
    std::erase_if(m_connections, [&](auto const& held) { return held.get() == connection; });
}

std::unique_ptr<PipeServer> start_pipe_transport(WebKitWebContext* context, Application& app, std::string const& extensions_dir)
{
    if (extensions_dir.empty() || !g_file_test((extensions_dir + "/" + pipe_extension_file).c_str(), G_FILE_TEST_IS_REGULAR))
        return nullptr;
    auto secret = draw_z85_secret("pipe secret");
    if (secret.is_error()) {
        std::fprintf(stderr, "quillmere: the call pipe is off: %s\n", secret.error().message.c_str());
        return nullptr;
    }
    auto server = PipeServer::listen(secret.value(), [&app](std::shared_ptr<PipeConnection> const& connection, pipe::Frame frame) {
        // The frame's page id picks the web view; a call naming no known page is reported and gets
        // no answer.
        auto* webview = app.webview_with_page_id(frame.page);
        if (!webview) {
            report_dropped_call("was not a call of this page");
            return;
        }
        auto parsed = parse_call_message(frame.text, app.invoke_key());
        if (!parsed)
            return;
        parsed->request.transport = "pipe";
        // The responder holds the connection weakly and answers on the frame's page and world.
        auto responder = std::make_shared<PipeResponder>(connection, frame, parsed->request.callback, parsed->request.error);
        dispatch_parsed(app, webview, std::move(*parsed), std::move(responder));
    });
    if (server.is_error()) {
        std::fprintf(stderr, "quillmere: the call pipe is off: %s\n", server.error().message.c_str());
        return nullptr;
    }
    // The context gets the folder, address and secret only once the server listens, so a failed
    // server leaves the extension unloaded.
    webkit_web_context_set_web_extensions_directory(context, extensions_dir.c_str());
    webkit_web_context_set_web_extensions_initialization_user_data(context, g_variant_new("(ss)", server.value()->address().c_str(), secret.value().c_str()));
    return server.release_value();
}

} // namespace quill::shell

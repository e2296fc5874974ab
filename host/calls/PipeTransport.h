#pragma once

#include "PipeFrames.h"
#include "platform/UniqueFd.h"
#include "platform/Result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

typedef struct _WebKitWebContext WebKitWebContext;

namespace quill::shell {

class CallReceiver;

// The first transport: a socket between the host and our web-process extension
// (host/calls/web-process), which gives the transport script a function that sends a call's text
// and calls the script back with each answer. A web view's own message handler takes two thread
// hops in each process per trip; this takes none.
//
// Who may send: the socket lives in a folder of the user's runtime folder that only the user may
// enter, made afresh every run and removed with the server; a peer of another user is refused at
// once, and a connection's first frame must be this run's connection secret, which only the web
// processes of our context are given. After that, every call is admitted as a message-handler
// call is: the invoke key, then the web view the page id names.
//
// What a peer can make the host hold is bounded: a few connections waiting for their secret, each
// for a few seconds and with a first frame no longer than the secret; and a peer that leaves its
// answers unread is cut off. Out of descriptors, the server stops accepting for a moment instead
// of trying again at once. Main thread.
class PipeConnection : public std::enable_shared_from_this<PipeConnection> {
public:
    ~PipeConnection();

    // Queues the frame; the socket is never waited on.
    void send(std::uint64_t page, std::uint64_t world, std::string_view text);

private:
    friend class PipeServer;
    explicit PipeConnection(UniqueFd fd, class PipeServer& server);

    bool read_frames();
    bool write_queued();
    void close();

    UniqueFd m_fd;
    PipeServer* m_server;
    pipe::FrameReader m_reader;
    bool m_trusted { false };
    std::string m_out; // bounded by the server's max_unread_answers
    unsigned m_read_watch { 0 };
    unsigned m_write_watch { 0 };
    unsigned m_deadline { 0 }; // until the secret came
};

class RateLimitedLog;
// The log of refused connections, a few lines a second; a test may give it a clock of its own.
RateLimitedLog& refused_connection_log();

// What the server lets its peers make it hold, and how it rests when the host is out of descriptors.
struct PipeLimits {
    // Our web processes give the secret as soon as they connect: a few suffice.
    std::size_t max_waiting_connections { 8 };
    unsigned secret_deadline_ms { 5000 };
    // A connection that finds this much of its answers still unread by its peer is closed;
    // the web process then sends by the message handler.
    std::size_t max_unread_answers { 64 * 1024 * 1024 };
    // Out of descriptors, the listener rests this long before it accepts again.
    unsigned accept_rest_ms { 250 };
};

class PipeServer {
public:
    using CallHandler = std::function<void(std::shared_ptr<PipeConnection> const&, pipe::Frame)>;

    // Listens at a socket in a new private folder of the user's runtime folder; each call of a
    // connection that gave `secret` first goes to the handler, in order.
    static Result<std::unique_ptr<PipeServer>> listen(std::string secret, CallHandler, PipeLimits = {});
    ~PipeServer();

    // Removes the socket's path and its folder, as the server's end does; connections stay. The
    // program ends without destroying the server, so its way out calls this.
    void remove_socket();

    // The socket's path.
    std::string const& address() const { return m_address; }

private:
    friend class PipeConnection;
    PipeServer() = default;

    void watch_listener();
    bool accept_ready();
    bool admit(UniqueFd fd);
    void forget(PipeConnection*);

    UniqueFd m_fd;
    unsigned m_watch { 0 };
    unsigned m_rest { 0 };
    std::string m_folder;
    std::string m_address;
    std::string m_secret;
    CallHandler m_handler;
    PipeLimits m_limits;
    std::vector<std::shared_ptr<PipeConnection>> m_connections; // at most max_waiting_connections without the secret
};

// The extension's file in a folder of web-process extensions.
inline constexpr char const* pipe_extension_file = "libquill-pipe.so";

// Has every web process of the context load the extension from `extensions_dir` and connect to a
// new server whose calls go to the application. Nothing (the transport script then uses the
// message handler) when the folder has no extension; a line on standard error when the socket
// can't be made.
std::unique_ptr<PipeServer> start_pipe_transport(WebKitWebContext*, CallReceiver&, std::string const& extensions_dir);

} // namespace quill::shell

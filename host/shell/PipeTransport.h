#pragma once

#include "PipeFrames.h"
#include "Result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

typedef struct _WebKitWebContext WebKitWebContext;

namespace quill::shell {

class Application;

// The first transport: a socket between the host and our web-process extension
// (host/shell/web-process), which gives the transport script a function that sends a call's text
// and calls the script back with each answer. A web view's own message handler takes two thread
// hops in each process per trip; this takes none.
//
// Who may send: the socket has an abstract address that changes every run, a peer of another
// user is refused at once, and a connection's first frame must be this run's connection secret,
// which only the web processes of our context are given. After that, every call is admitted as a
// message-handler call is: the invoke key, then the web view the page id names. Main thread.
class PipeConnection : public std::enable_shared_from_this<PipeConnection> {
public:
    ~PipeConnection();

    // Queues the frame; the socket is never waited on.
    void send(std::uint64_t page, std::uint64_t world, std::string_view text);

private:
    friend class PipeServer;
    explicit PipeConnection(int fd, class PipeServer& server);

    bool read_ready();
    bool write_ready();
    void close();

    int m_fd;
    PipeServer* m_server;
    pipe::FrameReader m_reader;
    bool m_trusted { false };
    std::string m_out;
    unsigned m_read_watch { 0 };
    unsigned m_write_watch { 0 };
};

class PipeServer {
public:
    using CallHandler = std::function<void(std::shared_ptr<PipeConnection> const&, pipe::Frame)>;

    // Listens at a fresh abstract address; each call of a connection that gave `secret` first
    // goes to the handler, in order.
    static Result<std::unique_ptr<PipeServer>> listen(std::string secret, CallHandler);
    ~PipeServer();

    // The socket's abstract name (without the leading NUL).
    std::string const& address() const { return m_address; }

private:
    friend class PipeConnection;
    PipeServer() = default;

    bool accept_ready();
    void forget(PipeConnection*);

    int m_fd { -1 };
    unsigned m_watch { 0 };
    std::string m_address;
    std::string m_secret;
    CallHandler m_handler;
    std::vector<std::shared_ptr<PipeConnection>> m_connections;
};

// The extension's file in a folder of web-process extensions.
inline constexpr char const* pipe_extension_file = "libquill-pipe.so";

// Has every web process of the context load the extension from `extensions_dir` and connect to a
// new server whose calls go to the application. Nothing (the transport script then uses the
// message handler) when the folder has no extension; a line on standard error when the socket
// can't be made.
std::unique_ptr<PipeServer> start_pipe_transport(WebKitWebContext*, Application&, std::string const& extensions_dir);

} // namespace quill::shell

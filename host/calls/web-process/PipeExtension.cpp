// The web-process end of the call pipe. Every web process of the host's context loads it; it
// connects to the host's socket and gives the bridge's script world of each top frame one
// function, quillPipeSend(text): it sends the call's text and is false when it can't (the
// transport script then uses the message handler). Each answer the host sends back goes to
// quillPipeAnswer(text) of the world that made the call. A page's document can come back from
// the back-forward cache without its world being made afresh, so a page's last few worlds are
// kept, each under its own id. Calls and answers stay on the web process's main thread:
// no thread hop between the page and the socket, which is never waited on: what the host doesn't
// take at once waits in a queue that the loop writes out as the socket takes it.
#include "MemoryTrim.h"
#include "platform/AppOrigin.h"
#include "platform/GRefPtr.h"
#include "calls/PipeFrames.h"
#include "platform/UniqueFd.h"
#include "platform/UnixSocket.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <glib-unix.h>
#include <map>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <webkit2/webkit-web-extension.h>

namespace {

namespace pipe = quill::shell::pipe;
using quill::shell::adopt_gref;
using quill::shell::GRefPtr;

// Answers come from the host, which bounds them itself.
constexpr std::size_t max_answer_text = std::size_t(1) << 30;

// Documents a page may go back to; older ones get no answers.
constexpr std::size_t worlds_kept = 8;

struct PageWorld {
    std::uint64_t page { 0 };
    GRefPtr<JSCContext> context;
    GRefPtr<JSCValue> answer; // looked up at the first answer
};

// Calls the host has not taken yet. A call that finds this much waiting goes by the message
// handler instead, so a host that is slow to read costs the page no more memory than this.
constexpr std::size_t max_outgoing = 2 * (pipe::header_size + pipe::max_call_text);

quill::shell::UniqueFd socket_fd;
unsigned read_watch = 0;
unsigned write_watch = 0;
std::string outgoing;
std::size_t outgoing_sent = 0; // the bytes at the front of `outgoing` that the socket took
pipe::FrameReader reader(max_answer_text);
std::uint64_t last_world = 0;
std::map<std::uint64_t, PageWorld> worlds; // by world id, oldest first

void forget_worlds_of(std::uint64_t page, std::size_t keep)
{
    std::size_t count = 0;
    for (auto const& [id, world] : worlds)
        count += world.page == page;
    for (auto it = worlds.begin(); it != worlds.end() && count > keep;) {
        if (it->second.page == page) {
            it = worlds.erase(it);
            --count;
        } else {
            ++it;
        }
    }
}

void close_pipe()
{
    // Either watch may be the one whose callback is running; it then only returns.
    for (auto* source : { &read_watch, &write_watch }) {
        if (*source)
            g_source_remove(std::exchange(*source, 0));
    }
    socket_fd.reset();
    outgoing.clear();
    outgoing_sent = 0;
}

gboolean writable(int, GIOCondition, gpointer);

// Writes what the socket takes now and watches for room for the rest; false once the pipe is closed.
bool flush()
{
    while (socket_fd && outgoing_sent < outgoing.size()) {
        auto count = ::send(socket_fd.get(), outgoing.data() + outgoing_sent, outgoing.size() - outgoing_sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (count <= 0) {
            close_pipe();
            return false;
        }
        outgoing_sent += std::size_t(count);
    }
    if (!socket_fd)
        return false;
    if (outgoing_sent == outgoing.size()) {
        outgoing.clear();
        outgoing_sent = 0;
    } else if (!write_watch) {
        write_watch = g_unix_fd_add(socket_fd.get(), G_IO_OUT, writable, nullptr);
    }
    return true;
}

gboolean writable(int, GIOCondition, gpointer)
{
    if (flush() && !outgoing.empty())
        return G_SOURCE_CONTINUE;
    write_watch = 0;
    return G_SOURCE_REMOVE;
}

bool queue(std::uint64_t page, std::uint64_t world, std::string_view text)
{
    auto frame = pipe::encode(page, world, text);
    if (!frame || outgoing.size() - outgoing_sent + frame->size() > max_outgoing)
        return false;
    outgoing += *frame;
    return flush();
}

gboolean send_call(char const* text, gpointer world_id)
{
    if (!socket_fd || !text)
        return FALSE;
    std::string_view call(text);
    auto world = worlds.find(std::uint64_t(GPOINTER_TO_SIZE(world_id)));
    if (call.size() > pipe::max_call_text || world == worlds.end())
        return FALSE;
    return queue(world->second.page, world->first, call);
}

void answer(pipe::Frame const& frame)
{
    auto found = worlds.find(frame.world);
    if (found == worlds.end() || found->second.page != frame.page)
        return;
    auto& world = found->second;
    if (!world.answer) {
        auto value = adopt_gref(jsc_context_get_value(world.context.get(), "quillPipeAnswer"));
        if (!jsc_value_is_function(value.get()))
            return;
        world.answer = std::move(value);
    }
    adopt_gref(jsc_value_function_call(world.answer.get(), G_TYPE_STRING, frame.text.c_str(), G_TYPE_NONE));
    if (jsc_context_get_exception(world.context.get()))
        jsc_context_clear_exception(world.context.get());
}

gboolean readable(int, GIOCondition, gpointer)
{
    char chunk[64 * 1024];
    for (;;) {
        auto count = ::recv(socket_fd.get(), chunk, sizeof chunk, MSG_DONTWAIT);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return G_SOURCE_CONTINUE;
        if (count <= 0)
            break;
        reader.append(chunk, std::size_t(count));
        while (auto frame = reader.next())
            answer(*frame);
        if (reader.broken() || !socket_fd)
            break;
        if (std::size_t(count) < sizeof chunk)
            return G_SOURCE_CONTINUE;
    }
    read_watch = 0;
    close_pipe();
    return G_SOURCE_REMOVE;
}

void window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer)
{
    if (!webkit_frame_is_main_frame(frame) || !socket_fd)
        return;
    auto page_id = webkit_web_page_get_id(page);
    forget_worlds_of(page_id, worlds_kept - 1);
    auto id = ++last_world;
    auto& entry = worlds[id];
    entry.page = page_id;
    entry.context = adopt_gref(webkit_frame_get_js_context_for_script_world(frame, world));
    auto send = adopt_gref(jsc_value_new_function(entry.context.get(), "quillPipeSend", G_CALLBACK(send_call), GSIZE_TO_POINTER(gsize(id)), nullptr, G_TYPE_BOOLEAN, 1, G_TYPE_STRING));
    jsc_context_set_value(entry.context.get(), "quillPipeSend", send.get());
}

void page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer)
{
    g_object_weak_ref(G_OBJECT(page), [](gpointer id, GObject*) { forget_worlds_of(std::uint64_t(GPOINTER_TO_SIZE(id)), 0); }, GSIZE_TO_POINTER(gsize(webkit_web_page_get_id(page))));
}

bool connect_to(char const* address, char const* secret)
{
    // Not blocking even to connect: a host whose queue of new connections is full gets the calls
    // by the message handler.
    quill::shell::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd)
        return false;
    auto target = quill::shell::unix_socket_address(address);
    if (!target) {
        errno = ENAMETOOLONG;
        return false;
    }
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&*target), sizeof *target) != 0) {
        int error = errno;
        fd.reset();
        errno = error;
        return false;
    }
    socket_fd = std::move(fd);
    return queue(0, 0, secret);
}

} // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension, GVariant const* data)
{
    quill::shell::web_process::start_memory_trim();
    auto* given = const_cast<GVariant*>(data);
    if (!given || !g_variant_is_of_type(given, G_VARIANT_TYPE("(ss)")))
        return;
    char const* address = nullptr;
    char const* secret = nullptr;
    g_variant_get(given, "(&s&s)", &address, &secret);
    if (!connect_to(address, secret)) {
        std::fprintf(stderr, "quillmere: the web process could not reach the call pipe: %s\n", g_strerror(errno));
        close_pipe();
        return;
    }
    read_watch = g_unix_fd_add(socket_fd.get(), GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), readable, nullptr);
    g_signal_connect(extension, "page-created", G_CALLBACK(page_created), nullptr);
    // The world the host's user-content manager gives the transport script: the same name is the same world.
    g_signal_connect(webkit_script_world_new_with_name(quill::shell::transport_world_name), "window-object-cleared", G_CALLBACK(window_object_cleared), nullptr);
}

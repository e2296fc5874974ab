// quill-fake-file-manager RECORD: owns org.freedesktop.FileManager1 on the session bus and appends
// one line per ShowItems call (the URIs, separated by spaces) to RECORD. Prints "ready" once the
// name is owned; runs until SIGTERM or SIGINT.
#include "platform/GRefPtr.h"
#include "platform/GUniquePtr.h"

#include <cstdio>
#include <gio/gio.h>
#include <glib-unix.h>
#include <string>

using quill::shell::adopt_gref;
using quill::shell::GErrorSlot;
using quill::shell::GUniquePtr;

namespace {

// Same ShowItems signature as the in-process fake: a URI list and a startup id.
char const introspection[] = R"XML(<node><interface name="org.freedesktop.FileManager1">
  <method name="ShowItems"><arg type="as" name="uris" direction="in"/><arg type="s" name="startup_id" direction="in"/></method>
</interface></node>)XML";

// The record file's path, set from argv before the loop runs and read by handle.
std::string record;

// Joins one call's URIs with single spaces and appends them as a line. The file is opened and
// closed per call, so the line is on disk before the reply. If the file can't be opened, the line
// is skipped but the call still gets its empty reply.
void handle(GDBusConnection*, char const*, char const*, char const*, char const* method, GVariant* parameters, GDBusMethodInvocation* invocation, gpointer)
{
    GVariantIter* raw_uris = nullptr;
    char const* startup = nullptr;
    g_variant_get(parameters, "(as&s)", &raw_uris, &startup);
    GUniquePtr<GVariantIter> uris(raw_uris);
    std::string line;
    char const* uri = nullptr;
    while (g_variant_iter_loop(uris.get(), "&s", &uri))
        line += (line.empty() ? "" : " ") + std::string(uri);
    if (FILE* out = std::fopen(record.c_str(), "a")) {
        std::fprintf(out, "%s\n", line.c_str());
        std::fclose(out);
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    // Exit status 2 means wrong usage; 1 means no session bus.
    if (argc != 2) {
        std::fprintf(stderr, "usage: quill-fake-file-manager RECORD\n");
        return 2;
    }
    record = argv[1];
    GUniquePtr<GMainLoop> owned_loop(g_main_loop_new(nullptr, FALSE));
    auto* loop = owned_loop.get();
    GErrorSlot error;
    auto bus = adopt_gref(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
    if (!bus) {
        std::fprintf(stderr, "no session bus: %s\n", error.message());
        return 1;
    }
    GUniquePtr<GDBusNodeInfo> info(g_dbus_node_info_new_for_xml(introspection, nullptr));
    // Static because GDBus keeps the vtable pointer while the object is registered.
    static GDBusInterfaceVTable const vtable { handle, nullptr, nullptr, {} };
    g_dbus_connection_register_object(bus.get(), "/org/freedesktop/FileManager1", info->interfaces[0], &vtable, nullptr, nullptr, nullptr);
    // DO_NOT_QUEUE makes an already-owned name fail at once, which runs the lost callback and ends
    // the loop. "ready" is flushed so a parent reading stdout through a pipe sees it immediately.
    g_bus_own_name_on_connection(bus.get(), "org.freedesktop.FileManager1", G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
        [](GDBusConnection*, char const*, gpointer) {
            std::printf("ready\n");
            std::fflush(stdout);
        },
        [](GDBusConnection*, char const*, gpointer loop) {
            std::fprintf(stderr, "could not own org.freedesktop.FileManager1\n");
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
        },
        loop, nullptr);
    // Each signal source stops the loop and removes itself; main then returns 0.
    auto quit = [](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
    };
    g_unix_signal_add(SIGTERM, quit, loop);
    g_unix_signal_add(SIGINT, quit, loop);
    g_main_loop_run(loop);
    return 0;
}

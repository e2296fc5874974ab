/*
 * Tests the opener plug-in against a private desktop. A global environment gives the process its
 * own session bus and a default handler that records what it opens, and a fake file manager can
 * claim the FileManager1 name on that bus for a single test. Each fixture test builds a fresh
 * plug-in, clears the handler's record, and drives commands through invoke, waiting on the default
 * main context for the answer. Reveal tests check both routes (ShowItems per parent folder, or
 * opening the parent folder when no file manager owns the name) and the error texts. Grouping
 * tests call group_for_reveal directly, and URL tests supply a scope through a ScopeAccess stub.
 */
#include "plugins/opener/OpenerPlugin.h"
#include "platform/GRefPtr.h"
#include "calls/testing/TestDoubles.h"

#include <filesystem>
#include <fstream>
#include <gio/gio.h>
#include <gtest/gtest.h>

using namespace quill;
using namespace quill::testing;
namespace fs = std::filesystem;

namespace {

// A private session bus (GTestDBus) and a private default handler: a desktop entry that records
// what it was asked to open, set as the default for folders and https in this process's own
// XDG folders. Set up before anything in the process looks at either.
class PrivateDesktop : public ::testing::Environment {
public:
    void SetUp() override
    {
        // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable array
        // and not a string literal.
        char pattern[] = "/tmp/quill-opener-XXXXXX";
        root = mkdtemp(pattern);
        fs::create_directories(root / "data/applications");
        fs::create_directories(root / "config");
        record = (root / "opened").string();
        auto script = root / "record-open";
        // The handler script appends its first argument to the record file, one line per launch;
        // opened() reads those lines back.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record << "'\n";
        // owner_all makes the script executable, so the desktop entry's Exec line can run it.
        fs::permissions(script, fs::perms::owner_all);
        std::ofstream(root / "data/applications/quill-test-open.desktop")
            << "[Desktop Entry]\nType=Application\nName=Record\nExec=" << script.string() << " %u\n"
            << "MimeType=inode/directory;x-scheme-handler/https;\nNoDisplay=true\n";
        // The mimeapps.list in the config folder makes the recording entry the default for both
        // folders and https URLs.
        std::ofstream(root / "config/mimeapps.list")
            << "[Default Applications]\ninode/directory=quill-test-open.desktop\nx-scheme-handler/https=quill-test-open.desktop\n";
        // Both the user and the system XDG folders point into the temporary root, so no handler
        // installed on the machine can be chosen instead.
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("XDG_DATA_DIRS", (root / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (root / "config").c_str(), 1);
        // Once up, GTestDBus points this process's session-bus address at its own daemon, so every
        // later session-bus lookup reaches the private bus.
        bus = shell::adopt_gref(g_test_dbus_new(G_TEST_DBUS_NONE));
        g_test_dbus_up(bus.get());
    }
    void TearDown() override
    {
        // The bus goes down before the temporary tree that holds the handler is removed.
        g_test_dbus_down(bus.get());
        bus = {};
        fs::remove_all(root);
    }

    // Waits (iterating the loop) until the handler recorded `count` lines.
    std::vector<std::string> opened(std::size_t count)
    {
        std::vector<std::string> lines;
        // Polls up to 500 times with a 10 ms sleep, about five seconds, rereading the whole file
        // each time. With count 0 the first read already passes, so an empty result only shows
        // that nothing had been recorded at that moment.
        for (int i = 0; i < 500; ++i) {
            lines.clear();
            std::ifstream in(record);
            for (std::string line; std::getline(in, line);)
                lines.push_back(line);
            if (lines.size() >= count)
                break;
            // Iterating the default context lets pending launch and D-Bus work progress between
            // reads.
            g_main_context_iteration(nullptr, FALSE);
            g_usleep(10000);
        }
        return lines;
    }

    fs::path root;
    std::string record;
    shell::GRefPtr<GTestDBus> bus;
};

// Registered during static initialisation; gtest owns the environment and runs SetUp before the
// first test, and the pointer gives tests access to record and opened().
auto* desktop = static_cast<PrivateDesktop*>(::testing::AddGlobalTestEnvironment(new PrivateDesktop));

// Describes only ShowItems: a list of URIs and a startup id, with no reply values.
char const introspection[] = R"XML(<node><interface name="org.freedesktop.FileManager1">
  <method name="ShowItems"><arg type="as" name="uris" direction="in"/><arg type="s" name="startup_id" direction="in"/></method>
</interface></node>)XML";

// A file manager on the private bus that records each ShowItems call.
class FakeFileManager {
public:
    FakeFileManager()
    {
        // This session-bus lookup reaches the private bus started by the environment.
        m_bus = shell::adopt_gref(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
        shell::GUniquePtr<GDBusNodeInfo> info(g_dbus_node_info_new_for_xml(introspection, nullptr));
        static GDBusInterfaceVTable const vtable { handle, nullptr, nullptr, {} };
        // The vtable is static because GDBus keeps its pointer while the object is registered;
        // this instance is the user data passed to handle.
        m_object = g_dbus_connection_register_object(m_bus.get(), "/org/freedesktop/FileManager1", info->interfaces[0], &vtable, this, nullptr, nullptr);
        // The acquired callback sets m_owned, and the loop below blocks until then, so a test only
        // starts once calls to the name reach this object.
        m_name = g_bus_own_name_on_connection(m_bus.get(), "org.freedesktop.FileManager1", G_BUS_NAME_OWNER_FLAGS_NONE,
            [](GDBusConnection*, char const*, gpointer self) { static_cast<FakeFileManager*>(self)->m_owned = true; }, nullptr, this, nullptr);
        while (!m_owned)
            g_main_context_iteration(nullptr, TRUE);
    }
    ~FakeFileManager()
    {
        // The name and the object are released in reverse order of acquisition.
        g_bus_unown_name(m_name);
        g_dbus_connection_unregister_object(m_bus.get(), m_object);
        // Let the bus see the name go before the next test asks for it.
        g_dbus_connection_flush_sync(m_bus.get(), nullptr, nullptr);
    }

    std::vector<std::vector<std::string>> calls;

private:
    // Unpacks the "(as&s)" parameters, collects the URIs in order as one entry of calls, and
    // replies with no value.
    static void handle(GDBusConnection*, char const*, char const*, char const*, char const*, GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data)
    {
        GVariantIter* raw_uris = nullptr;
        char const* startup = nullptr;
        // "&s" borrows the startup id, while the "as" iterator is owned by the caller and freed
        // through the unique pointer.
        g_variant_get(parameters, "(as&s)", &raw_uris, &startup);
        shell::GUniquePtr<GVariantIter> uris(raw_uris);
        std::vector<std::string> call;
        char const* uri = nullptr;
        // Strings from "&s" are valid only for the current step, so each one is copied into the
        // vector.
        while (g_variant_iter_loop(uris.get(), "&s", &uri))
            call.push_back(uri);
        static_cast<FakeFileManager*>(data)->calls.push_back(call);
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    shell::GRefPtr<GDBusConnection> m_bus;
    guint m_object { 0 };
    guint m_name { 0 };
    bool m_owned { false };
};

// Converts a local path to the file URI GIO gives for it; the tests compare ShowItems arguments
// against this form.
std::string uri(fs::path const& path)
{
    auto file = shell::adopt_gref(g_file_new_for_path(path.c_str()));
    shell::GCharPtr text(g_file_get_uri(file.get()));
    return text.get();
}

class OpenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/quill-reveal-XXXXXX";
        root = mkdtemp(pattern);
        fs::create_directories(root / "ws/a");
        fs::create_directories(root / "ws/b");
        fs::create_directories(root / "other/c");
        // A fresh plug-in for each test; removing the record makes opened() count only this test's
        // launches.
        plugin = plugins::make_opener_plugin().release_value();
        fs::remove(desktop->record);
    }
    void TearDown() override { fs::remove_all(root); }

    std::optional<RecordingResponder::Answer> call(std::string command, nlohmann::json args, shell::ScopeAccess* scopes = nullptr)
    {
        // Waits up to 20 seconds, iterating the default context, because the plug-in answers off
        // the event loop.
        return invoke(plugin, app, std::move(command), std::move(args), scopes).responder->wait(std::chrono::seconds(20), g_main_context_default());
    }

    fs::path root;
    shell::Plugin plugin;
    FakeApp app;
};

TEST_F(OpenerTest, RevealCallsShowItemsOncePerParentInOrder)
{
    FakeFileManager manager;
    // The trailing slash on ws/b still groups it under ws after ws/a, while other/c forms a second
    // group, so three paths give two ShowItems calls in first-appearance order.
    auto answer = call("reveal_item_in_dir", { { "paths", { (root / "ws/a").string(), (root / "other/c").string(), (root / "ws/b/").string() } } });
    ASSERT_TRUE(answer && std::holds_alternative<nlohmann::json>(*answer)) << rejection(answer);
    EXPECT_TRUE(std::get<nlohmann::json>(*answer).is_null());
    EXPECT_EQ(manager.calls, (std::vector<std::vector<std::string>> { { uri(root / "ws/a"), uri(root / "ws/b") }, { uri(root / "other/c") } }));
    // With a file manager present, nothing goes through the default handler.
    EXPECT_TRUE(desktop->opened(0).empty());
}

TEST_F(OpenerTest, RevealWithoutAFileManagerOpensTheParentFolder)
{
    // No FakeFileManager here, so the name is unowned and the plug-in falls back to opening the
    // parent folder.
    auto answer = call("reveal_item_in_dir", { { "paths", { (root / "ws/a").string() } } });
    ASSERT_TRUE(answer && std::holds_alternative<nlohmann::json>(*answer)) << rejection(answer);
    auto opened = desktop->opened(1);
    ASSERT_EQ(opened.size(), 1u);
    // The handler may receive either a file URI or a plain path, so both forms are accepted.
    EXPECT_TRUE(opened[0] == uri(root / "ws") || opened[0] == (root / "ws").string()) << opened[0];
}

TEST_F(OpenerTest, RevealFailuresAndTheEmptyList)
{
    FakeFileManager manager;
    // A single missing path fails the whole call, even though the other path exists.
    EXPECT_EQ(rejection(call("reveal_item_in_dir", { { "paths", { (root / "ws/a").string(), (root / "gone").string() } } })), "path doesn't exist");
    EXPECT_EQ(rejection(call("reveal_item_in_dir", { { "paths", { "/" } } })), "Path doesn't have a parent: /");
    EXPECT_EQ(rejection(call("reveal_item_in_dir", { { "paths", (root / "ws/a").string() } })),
        "invalid args `paths` for command `reveal_item_in_dir`: invalid type: string \"" + (root / "ws/a").string() + "\", expected a sequence");
    // An empty list succeeds without any ShowItems call.
    auto empty = call("reveal_item_in_dir", { { "paths", nlohmann::json::array() } });
    ASSERT_TRUE(empty && std::holds_alternative<nlohmann::json>(*empty));
    EXPECT_TRUE(manager.calls.empty());
}

// Texts that look like URIs are names of entries below the current folder, never URIs.
TEST(OpenerGrouping, PathsThatLookLikeUrisAreRelativePaths)
{
    char pattern[] = "/tmp/quill-reveal-uri-XXXXXX";
    fs::path root = mkdtemp(pattern);
    fs::create_directories(root / "file:" / "x");
    auto before = fs::current_path();
    // Changes the process's current folder so the relative lookups resolve against root; it is
    // restored before any assertion can return early.
    fs::current_path(root);
    auto groups = plugins::group_for_reveal({ "file://x" });
    auto remote = plugins::group_for_reveal({ "sftp://example.org/srv" });
    auto absolute = plugins::group_for_reveal({ "file://" + root.string() });
    fs::current_path(before);
    fs::remove_all(root);
    ASSERT_TRUE(groups.is_ok()) << groups.error().message;
    ASSERT_EQ(groups.value().size(), 1u);
    EXPECT_EQ(groups.value()[0].item_uris, (std::vector<std::string> { uri(root / "file:" / "x") }));
    // Remote and absolute URIs are also read as relative paths below root, which don't exist.
    EXPECT_EQ(remote.error().message, "path doesn't exist");
    EXPECT_EQ(absolute.error().message, "path doesn't exist");
}

TEST(OpenerGrouping, AnEmptyPathIsRefused)
{
    auto groups = plugins::group_for_reveal({ "" });
    ASSERT_TRUE(groups.is_error());
    EXPECT_EQ(groups.error().message, "path is empty");
}

TEST(OpenerGrouping, RelativePathsAreTakenAgainstTheCurrentFolder)
{
    auto here = fs::current_path();
    // "." resolves to the current folder itself, and that folder's parent becomes the group's
    // parent.
    auto groups = plugins::group_for_reveal({ "." });
    ASSERT_TRUE(groups.is_ok());
    ASSERT_EQ(groups.value().size(), 1u);
    EXPECT_EQ(groups.value()[0].item_uris, (std::vector<std::string> { uri(here) }));
    EXPECT_EQ(groups.value()[0].parent_uri, uri(here.parent_path()));
}

// The opener's URL scope as the permission authority hands it over.
class UrlScope final : public shell::ScopeAccess {
public:
    // No per-command scopes; only the global scope carries entries.
    Result<std::vector<std::shared_ptr<void const>>> command_scopes(std::vector<std::uint64_t> const&, std::type_index, Converter const&) override { return std::vector<std::shared_ptr<void const>> {}; }
    Result<std::shared_ptr<void const>> global_scope(std::string const& plugin, std::type_index, Converter const& convert) override
    {
        EXPECT_EQ(plugin, "opener");
        // Hands four url objects to the converter the plug-in supplies, as configured entries
        // would be.
        return convert({ { { "url", "mailto:*" } }, { { "url", "tel:*" } }, { { "url", "http://*" } }, { { "url", "https://*" } } }, {});
    }
};

TEST_F(OpenerTest, OpenUrlWithinTheScopeUsesTheDefaultHandler)
{
    UrlScope scope;
    // The URL reaches the handler unchanged, query included.
    auto answer = call("open_url", { { "url", "https://example.org/docs?q=1" } }, &scope);
    ASSERT_TRUE(answer && std::holds_alternative<nlohmann::json>(*answer)) << rejection(answer);
    EXPECT_EQ(desktop->opened(1), (std::vector<std::string> { "https://example.org/docs?q=1" }));
}

TEST_F(OpenerTest, OpenUrlOutsideTheScopeIsRefused)
{
    UrlScope scope;
    for (auto const* url : { "file:///etc/passwd", "javascript:alert(1)", "ftp://example.org", " https://example.org", "HTTPS://example.org" })
        EXPECT_EQ(rejection(call("open_url", { { "url", url } }, &scope)), std::string("url not allowed on the configured opener scope: ") + url);
    // None of the refused URLs led to a launch.
    EXPECT_TRUE(desktop->opened(0).empty());
}

TEST(OpenerUrlEntry, ConvertsOnlyUrlObjects)
{
    // Only an object with a string "url" converts; a bare string or a non-string url value is an
    // error.
    EXPECT_EQ(plugins::OpenerUrlEntry::from_scope_value({ { "url", "tel:*" } }).value().pattern, "tel:*");
    EXPECT_TRUE(plugins::OpenerUrlEntry::from_scope_value("tel:*").is_error());
    EXPECT_TRUE(plugins::OpenerUrlEntry::from_scope_value({ { "url", 1 } }).is_error());
}

} // namespace

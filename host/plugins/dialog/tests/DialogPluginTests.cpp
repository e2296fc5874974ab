/*
 * Drives the dialog plug-in's "open" command against a real GTK folder chooser, with the harness's
 * picker answerer choosing the folder, and checks both the page's answer and what the file-system
 * scope admits afterwards. SetUp first sets up the fs plug-in on a fake app so that its scope is
 * in the shared state, then makes the dialog plug-in. This order matters because the chosen folder
 * is admitted into that scope. The state file goes to a temporary data folder, so a freshly
 * created scope can play the part of a later run.
 */
#include "plugins/dialog/DialogPlugin.h"
#include "plugins/fs/FsPlugin.h"
#include "calls/testing/TestDoubles.h"
#include "tests/harness/PickAnswerer.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

using namespace quill;
using namespace quill::testing;
namespace fs = std::filesystem;

namespace {

// The real GTK folder chooser under the test session's X display, answered by the harness's
// picker answerer, as in the window tests.
class DialogPluginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With no display there is no chooser to answer, so every test is skipped rather than
        // failed.
        if (!gtk_init_check(nullptr, nullptr))
            GTEST_SKIP() << "no display";
        char pattern[] = "/tmp/quill-dialog-XXXXXX";
        // mkdtemp fills in the X's of pattern in place; root copies the result before the buffer
        // goes out of scope.
        root = mkdtemp(pattern);
        // The subfolder tells a one-level admission from a recursive one: its entries lie two
        // levels below ws/proj.
        fs::create_directories(root / "ws/proj/sub");
        fs::create_directories(root / "data");
        std::ofstream(root / "ws/proj/package.json") << "{}";
        app.folder = (root / "data").string();
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_widget_show(window);
        app.window = GTK_WINDOW(window);

        auto fs_plugin = plugins::make_fs_plugin();
        ASSERT_TRUE(fs_plugin.is_ok());
        // Setup places the scope into app's shared state, which is where a picked folder gets
        // admitted.
        ASSERT_TRUE(fs_plugin.value().setup(app).is_ok());
        scope = app.state<plugins::FsScope>();
        auto made = plugins::make_dialog_plugin();
        ASSERT_TRUE(made.is_ok());
        plugin = made.release_value();
    }
    void TearDown() override
    {
        if (window)
            gtk_widget_destroy(window);
        if (!root.empty())
            fs::remove_all(root);
    }

    // The default options ask for one folder, the only shape "open" accepts. The answerer starts
    // before the call because the chooser is modal. An empty deque makes it cancel. The reply is
    // awaited for up to 20 seconds with the default main context.
    std::optional<RecordingResponder::Answer> pick(std::deque<std::string> folders, nlohmann::json options = { { "directory", true }, { "multiple", false } })
    {
        harness::PickAnswerer answerer(std::move(folders));
        answerer.start();
        auto call = invoke(plugin, app, "open", { { "options", options } });
        EXPECT_EQ(call.outcome, shell::CommandOutcome::Handled);
        return call.responder->wait(std::chrono::seconds(20), g_main_context_default());
    }

    std::string at(std::string const& relative) const { return (root / relative).string(); }

    fs::path root;
    GtkWidget* window { nullptr };
    FakeApp app;
    std::shared_ptr<plugins::FsScope> scope;
    shell::Plugin plugin;
};

TEST_F(DialogPluginTest, ChosenFolderIsAnsweredAdmittedAndKept)
{
    auto answer = pick({ at("ws/proj") });
    ASSERT_TRUE(answer && std::holds_alternative<nlohmann::json>(*answer)) << rejection(answer);
    EXPECT_EQ(std::get<nlohmann::json>(*answer), at("ws/proj"));
    EXPECT_TRUE(scope->check(at("ws/proj/package.json")).is_ok());
    // The pick was not recursive, so only the direct entries of ws/proj are admitted, and sub/x is
    // two levels down.
    EXPECT_FALSE(scope->check(at("ws/proj/sub/x")).is_ok());

    // A later run admits it from the state file.
    auto next = plugins::FsScope::create(app.folder + "/fs-scope.json");
    // A problem text comes only from an unreadable or corrupt file, so none is expected here.
    EXPECT_FALSE(next->admit_kept_folders());
    EXPECT_TRUE(next->check(at("ws/proj/package.json")).is_ok());
}

TEST_F(DialogPluginTest, CancelAnswersNullAndLeavesTheScope)
{
    auto answer = pick({});
    ASSERT_TRUE(answer && std::holds_alternative<nlohmann::json>(*answer)) << rejection(answer);
    EXPECT_TRUE(std::get<nlohmann::json>(*answer).is_null());
    EXPECT_FALSE(scope->check(at("ws/proj/package.json")).is_ok());
    // Cancelling keeps nothing, so the state file is never even created.
    EXPECT_FALSE(fs::exists(app.folder + "/fs-scope.json"));
}

TEST_F(DialogPluginTest, OptionsOtherThanOneFolderAreRefused)
{
    EXPECT_EQ(rejection(pick({}, { { "directory", false } })), "only the choice of a single folder is supported");
    EXPECT_EQ(rejection(pick({}, { { "directory", true }, { "multiple", true } })), "only the choice of a single folder is supported");
    // Options that are not a map fail while they are being read, before any dialog is shown.
    EXPECT_EQ(rejection(pick({}, "folder")), "invalid args `options` for command `open`: expected a map");
}

TEST_F(DialogPluginTest, OtherDialogCommandsAreUnknown)
{
    auto call = invoke(plugin, app, "message", { { "message", "hi" } });
    EXPECT_EQ(call.outcome, shell::CommandOutcome::UnknownCommand);
    // Only "open" is a host command here; the page's confirm still reaches the host through the
    // initialisation script.
    EXPECT_NE(plugin.init_script.find("plugin:dialog|confirm"), std::string::npos);
}

} // namespace

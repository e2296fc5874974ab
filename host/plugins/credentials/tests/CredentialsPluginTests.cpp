/*
 * Runs the credentials plug-in end to end against a Secret Service, and checks the text that hides
 * a token in failure messages. CredentialsTest skips unless HOME lies under the temporary folder
 * and some process owns org.freedesktop.secrets on the session bus; only then does it build the
 * plug-in. call invokes a command through FakeApp, expects it handled and waits up to 30 seconds
 * on the default main context for the answer. value unwraps a resolved answer and records a
 * failure with the rejection text otherwise.
 */
#include "plugins/credentials/CredentialsPlugin.h"
#include "platform/GRefPtr.h"
#include "calls/testing/TestDoubles.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

using namespace quill;
using namespace quill::testing;

namespace {

// Runs against the session's real Secret Service: scripts/test-session starts gnome-keyring on a
// private bus with a throwaway keyring. Without one the store tests are skipped, never run
// against a developer's own keyring by accident.
bool private_secret_service()
{
    // HOME under the temporary folder is the sign of a throwaway session; a missing HOME also
    // skips.
    char const* home = g_getenv("HOME");
    if (!home || !g_str_has_prefix(home, g_get_tmp_dir()))
        return false;
    auto bus = shell::adopt_gref(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (!bus)
        return false;
    // NameHasOwner asks the bus whether any process holds the name. A failed call leaves reply
    // null and owned FALSE, so that also skips.
    shell::GUniquePtr<GVariant> reply(g_dbus_connection_call_sync(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr));
    gboolean owned = FALSE;
    if (reply)
        g_variant_get(reply.get(), "(b)", &owned);
    return owned;
}

class CredentialsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!private_secret_service())
            GTEST_SKIP() << "no private Secret Service (run under scripts/test-session)";
        // release_value assumes the plug-in was built without error.
        plugin = plugins::make_credentials_plugin().release_value();
    }

    std::optional<RecordingResponder::Answer> call(shell::Plugin const& with, std::string command, nlohmann::json args)
    {
        auto sent = invoke(with, app, std::move(command), std::move(args));
        EXPECT_EQ(sent.outcome, shell::CommandOutcome::Handled);
        return sent.responder->wait(std::chrono::seconds(30), g_main_context_default());
    }
    nlohmann::json value(std::optional<RecordingResponder::Answer> const& answer)
    {
        if (!answer || !std::holds_alternative<nlohmann::json>(*answer)) {
            ADD_FAILURE() << rejection(answer);
            // The placeholder matches none of the expected values, so the caller's own check fails
            // too.
            return "<no value>";
        }
        return std::get<nlohmann::json>(*answer);
    }

    shell::Plugin plugin;
    FakeApp app;
};

TEST_F(CredentialsTest, TokenRoundTripsAndTheEmptyTextRemovesIt)
{
    // Clearing first gives a known empty start whatever an earlier run left; removing an absent
    // entry still answers null.
    EXPECT_TRUE(value(call(plugin, "write_token", { { "token", "" } })).is_null());
    EXPECT_TRUE(value(call(plugin, "read_token", nlohmann::json::object())).is_null());

    EXPECT_TRUE(value(call(plugin, "write_token", { { "token", "ghp_first" } })).is_null());
    // The second write replaces the first, and the non-ASCII letters check that UTF-8 text comes
    // back unchanged.
    EXPECT_TRUE(value(call(plugin, "write_token", { { "token", "ghp_second ünï" } })).is_null());
    // A second instance sees what the first stored: the entry lives in the store, not in us.
    auto other = plugins::make_credentials_plugin().release_value();
    EXPECT_EQ(value(call(other, "read_token", nlohmann::json::object())), "ghp_second ünï");

    EXPECT_TRUE(value(call(plugin, "write_token", { { "token", "" } })).is_null());
    // After the removal the other instance also reads null, since both use the same store entry.
    EXPECT_TRUE(value(call(other, "read_token", nlohmann::json::object())).is_null());
}

TEST_F(CredentialsTest, ArgumentsAndCommandsThatDontFit)
{
    EXPECT_EQ(rejection(call(plugin, "write_token", nlohmann::json::object())),
        "invalid args `token` for command `write_token`: missing required key token");
    EXPECT_EQ(rejection(call(plugin, "write_token", { { "token", nullptr } })),
        "invalid args `token` for command `write_token`: invalid type: null, expected a string");
    // invoke is used directly because call expects Handled; an unknown command is not handled and
    // gets no answer.
    EXPECT_EQ(invoke(plugin, app, "delete_token", nlohmann::json::object()).outcome, shell::CommandOutcome::UnknownCommand);
}

TEST(CredentialFailureText, NeverCarriesTheToken)
{
    // Every occurrence of the token is replaced, not just the first.
    EXPECT_EQ(plugins::credential_failure_text("store", "cannot store s3cr3t: s3cr3t rejected", "s3cr3t"),
        "credential store: could not store the Git token: cannot store ****: **** rejected");
    // An empty token leaves the message as it is.
    EXPECT_EQ(plugins::credential_failure_text("read", "The name is not activatable", ""),
        "credential store: could not read the Git token: The name is not activatable");
}

} // namespace

/*
 * Checks how the app's page origins follow from the build kind and an optional development URL,
 * and how they are matched afterwards. A parameterised suite passes each case's kind and parsed
 * URL to page_origins_for. It then compares the start address and the trusted list, or, for a case
 * with no start, expects an error naming a non-http(s) address. A second test checks that
 * user-script patterns drop the port. The last test calls use_page_origins, then checks
 * page_origins, is_app_origin_uri and is_app_origin against this build's own kind.
 */
#include "platform/AppOrigin.h"
#include "platform/GUniquePtr.h"

#include <gtest/gtest.h>

using namespace quill::shell;

namespace {

// A null text gives a null GUri without parsing, which is how the case with no development URL
// reaches page_origins_for. A text g_uri_parse cannot read also gives null, since its error is
// dropped.
GUniquePtr<GUri> parsed(char const* text)
{
    return GUniquePtr<GUri>(text ? g_uri_parse(text, G_URI_FLAGS_NONE, nullptr) : nullptr);
}

struct OriginCase {
    char const* name;
    BuildKind kind;
    char const* dev_url;
    char const* start; // null: refused
    // Every accepted case lists the app's own origin first, then the development origin if there
    // is one.
    std::vector<std::string> trusted;
};

class PageOriginsFor : public testing::TestWithParam<OriginCase> { };

} // namespace

TEST_P(PageOriginsFor, FollowTheBuildKind)
{
    auto const& expected = GetParam();
    auto uri = parsed(expected.dev_url);
    auto origins = page_origins_for(expected.kind, uri.get());
    // A case with a null start expects a refusal, and only a fragment of the error text is
    // checked.
    if (!expected.start) {
        ASSERT_TRUE(origins.is_error());
        EXPECT_NE(origins.error().message.find("not an http or https address"), std::string::npos) << origins.error().message;
        return;
    }
    ASSERT_TRUE(origins.is_ok()) << origins.error().message;
    EXPECT_EQ(origins.value().start, expected.start);
    EXPECT_EQ(origins.value().trusted, expected.trusted);
}

INSTANTIATE_TEST_SUITE_P(Cases, PageOriginsFor,
    testing::Values(OriginCase { "shipped_ignores_the_dev_url", BuildKind::Shipped, "http://localhost:5173", "quill://localhost", { "quill://localhost" } },
        OriginCase { "shipped_ignores_a_bad_dev_url", BuildKind::Shipped, "file:///etc", "quill://localhost", { "quill://localhost" } },
        OriginCase { "development_adds_the_dev_origin", BuildKind::Development, "http://localhost:5173", "http://localhost:5173",
            { "quill://localhost", "http://localhost:5173" } },
        OriginCase { "development_keeps_only_the_origin", BuildKind::Development, "https://Dev.Example:8443/app/?x=1", "https://dev.example:8443",
            { "quill://localhost", "https://dev.example:8443" } },
        OriginCase { "development_drops_the_default_port", BuildKind::Development, "http://127.0.0.1:80/", "http://127.0.0.1",
            { "quill://localhost", "http://127.0.0.1" } },
        OriginCase { "development_refuses_other_schemes", BuildKind::Development, "file:///srv/page", nullptr, {} },
        OriginCase { "development_refuses_no_dev_url", BuildKind::Development, nullptr, nullptr, {} }),
    [](auto const& info) { return std::string(info.param.name); });

TEST(AppOrigin, UserScriptPatternsNameNoPort)
{
    // Each pattern names the host without its port, so the two "[::1]" entries give the same
    // pattern, and the duplicate is kept: four origins give four patterns.
    PageOrigins origins { "x", { "quill://localhost", "http://localhost:5173", "http://[::1]:5173", "http://[::1]" } };
    EXPECT_EQ(user_script_patterns(origins),
        (std::vector<std::string> { "quill://localhost/*", "http://localhost/*", "http://[::1]/*", "http://[::1]/*" }));
}

// The build that CI tests is a shipped one: the configuration's development URL must change nothing
// in it, neither where the window starts nor which pages count as the app's.
TEST(AppOrigin, ThisBuildHonoursTheDevelopmentUrlOnlyInADevelopmentBuild)
{
    auto dev_url = parsed("http://localhost:5173");
    ASSERT_TRUE(use_page_origins(dev_url.get()).is_ok());
    // Without QUILL_DEV_SERVER the build must be a shipped one. With it, either kind passes, and
    // every expectation below follows this_build_kind.
    bool development = this_build_kind == BuildKind::Development;
#ifndef QUILL_DEV_SERVER
    EXPECT_FALSE(development) << "a build without QUILL_DEV_SERVER is a shipped build";
#endif
    EXPECT_EQ(page_origins().start, development ? "http://localhost:5173" : "quill://localhost");
    EXPECT_EQ(is_app_origin_uri("http://localhost:5173/"), development);
    EXPECT_EQ(is_app_origin("http://localhost:5173"), development);
    EXPECT_TRUE(is_app_origin_uri("quill://localhost/"));
    EXPECT_TRUE(is_app_origin("quill://localhost"));
    // Near misses that exact origin matching must reject: a longer host, a host with extra
    // letters, another port, a port with an extra digit, and another scheme.
    for (char const* other : { "quill://localhost.evil/", "quill://localhostx", "http://localhost:5174/", "http://localhost:51730/", "https://localhost:5173/" })
        EXPECT_FALSE(is_app_origin_uri(other)) << other;
    // is_app_origin takes a bare origin, so the trailing slash that is_app_origin_uri accepts
    // makes this one fail.
    EXPECT_FALSE(is_app_origin("quill://localhost/"));
    EXPECT_FALSE(is_app_origin_uri(nullptr));
}

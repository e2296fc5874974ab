/*
 * Checks the call layer's small pure pieces: Z85 encoding of byte spans, the plugin store's
 * replacement by name, the builder's refusal of reserved names, and how an asset request path
 * turns into candidate keys and a content type. Each test builds its inputs inline and reads
 * Result-like values through is_ok, is_error and value.
 */
#include "calls/Plugin.h"
#include "calls/PluginStore.h"
#include "platform/AssetScheme.h"
#include "calls/Z85.h"
#include "platform/testing/CaseNames.h"

#include <gtest/gtest.h>

using namespace quill::shell;

TEST(Z85, EncodesThePublishedVector)
{
    std::uint8_t const bytes[] = { 0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B };
    // Eight bytes are two groups of four, so the text has ten characters.
    auto text = z85_encode(bytes);
    ASSERT_TRUE(text.is_ok());
    EXPECT_EQ(text.value(), "HelloWorld");
}

TEST(Z85, SixteenBytesGiveTwentyCharactersAndOddLengthsAreRefused)
{
    std::uint8_t const bytes[16] = { 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8 };
    auto text = z85_encode(bytes);
    ASSERT_TRUE(text.is_ok());
    EXPECT_EQ(text.value().size(), 20u);
    EXPECT_EQ(text.value().substr(0, 10), "%nSc000000");
    // Three bytes are not a whole group of four, so the encoder returns an error.
    EXPECT_TRUE(z85_encode(std::span(bytes, 3)).is_error());
}

// release_value assumes finish succeeded, so only unreserved names may be passed here.
static Plugin named(std::string name, std::string script = {})
{
    return PluginBuilder(std::move(name)).init_script(std::move(script)).finish().release_value();
}

TEST(PluginStore, ASecondPluginOfTheSameNameReplacesTheFirstAtTheEnd)
{
    PluginStore store;
    store.add(named("os", "first"));
    store.add(named("shell"));
    store.add(named("fs"));
    // Adding a name already in the store drops the earlier entry and appends the new one, so the
    // order becomes shell, fs, os and find returns the second script.
    store.add(named("os", "second"));
    std::vector<std::string> names;
    for (auto const& plugin : store.plugins())
        names.push_back(plugin.name);
    EXPECT_EQ(names, (std::vector<std::string> { "shell", "fs", "os" }));
    ASSERT_NE(store.find("os"), nullptr);
    EXPECT_EQ(store.find("os")->init_script, "second");
    EXPECT_EQ(store.find("dialog"), nullptr);
}

TEST(PluginBuilder, RefusesReservedNames)
{
    EXPECT_TRUE(PluginBuilder("core").finish().is_error());
    EXPECT_TRUE(PluginBuilder("quill").finish().is_error());
    EXPECT_TRUE(PluginBuilder("opener").finish().is_ok());
}

struct KeyCase {
    char const* request_path;
    std::vector<std::string> keys;
};

class AssetKeys : public testing::TestWithParam<KeyCase> { };

TEST_P(AssetKeys, RequestPathsBecomeKeysWithTheirFallbacks)
{
    EXPECT_EQ(asset_key_candidates(GetParam().request_path), GetParam().keys);
}

// Each path yields four keys in order: the path without a trailing slash (an empty or root path
// becomes /index.html), that key with .html appended, that key with /index.html appended, and
// /index.html last. For example, /settings/ gives /settings, /settings.html, /settings/index.html,
// /index.html.
INSTANTIATE_TEST_SUITE_P(Paths, AssetKeys,
    testing::Values(
        KeyCase { "", { "/index.html", "/index.html.html", "/index.html/index.html", "/index.html" } },
        KeyCase { "/", { "/index.html", "/index.html.html", "/index.html/index.html", "/index.html" } },
        KeyCase { "/_app/env.js", { "/_app/env.js", "/_app/env.js.html", "/_app/env.js/index.html", "/index.html" } },
        KeyCase { "/settings/", { "/settings", "/settings.html", "/settings/index.html", "/index.html" } }),
    [](auto const& info) { return quill::testing_support::case_name(info.index, info.param.request_path); });

TEST(AssetContentType, FollowsTheExtension)
{
    std::pair<char const*, char const*> const cases[] = {
        { "/index.html", "text/html" },
        { "/_app/immutable/entry/start.js", "text/javascript" },
        { "/_app/immutable/assets/0.css", "text/css" },
        { "/_app/version.json", "application/json" },
        { "/favicon.png", "image/png" },
        { "/logo.svg", "image/svg+xml" },
        { "/_app.v2/README", "application/octet-stream" },
    };
    // The last case has a dot only in a folder name and no extension on the file, so it falls back
    // to application/octet-stream.
    for (auto [key, type] : cases)
        EXPECT_EQ(asset_content_type(key), type) << key;
}

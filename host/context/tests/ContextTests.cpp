/*
 * Tests the context built from the generated constants against the configured values. It also runs
 * the version parser on valid and invalid texts, and checks the asset set against the front-end
 * files on disk. The asset tests compare decoded bytes with the files in QUILL_FRONTEND_DIR. They
 * also cover exact-match lookups, a new buffer on each call, decode's rejection of truncated or
 * padded streams, and the order of the script-hash list.
 */
#include "context/Context.h"
#include "platform/testing/CaseNames.h"
#include "tools/ScriptHash.h"

#include <filesystem>
#include <fstream>
#include <glib.h>
#include <gtest/gtest.h>
#include <iterator>
#include <map>

using namespace quill::context;
namespace fs = std::filesystem;

namespace {

// The page build the program embedded, read straight from the front-end folder.
std::map<std::string, std::vector<std::uint8_t>> page_files()
{
    std::map<std::string, std::vector<std::uint8_t>> files;
    fs::path root = QUILL_FRONTEND_DIR;
    // Keys are relative to the root, with a leading slash and forward slashes, which is the form
    // the asset keys use.
    for (auto const& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream stream(entry.path(), std::ios::binary);
        // The whole file is read in binary mode, so the bytes compare unchanged.
        files["/" + fs::relative(entry.path(), root).generic_string()].assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    }
    return files;
}

Context built()
{
    auto context = build_context(generated::compiled_config, generated::embedded_assets);
    // EXPECT is used instead of ASSERT because gtest's ASSERT macros only work in functions that
    // return void.
    EXPECT_TRUE(context.is_ok()) << (context.is_error() ? context.error().message : "");
    return context.release_value();
}

} // namespace

TEST(ContextValues, AreTheConfiguredOnes)
{
    auto context = built();
    EXPECT_EQ(context.config.product_name, "Quillmere");
    EXPECT_EQ(context.config.version, "0.1.0");
    EXPECT_EQ(context.config.identifier, "com.quill-mere.app");
    EXPECT_EQ(context.package.name, "Quillmere");
    EXPECT_EQ(context.package.package_name, "quill-mere");
    // The parsed version is compared through the defaulted operator==, field by field.
    EXPECT_EQ(context.package.version, (SemanticVersion { 0, 1, 0, "", "" }));
    EXPECT_FALSE(context.package.authors.empty());
    EXPECT_FALSE(context.package.description.empty());
    EXPECT_EQ(context.config.build.frontend_dist, "../build");
    ASSERT_NE(context.config.build.dev_url, nullptr);
    EXPECT_STREQ(g_uri_get_scheme(context.config.build.dev_url.get()), "http");
    EXPECT_STREQ(g_uri_get_host(context.config.build.dev_url.get()), "localhost");
    EXPECT_FALSE(context.config.app.security.csp.has_value());
    EXPECT_TRUE(context.config.plugins.empty());
    EXPECT_FALSE(context.app_icon.has_value());
    EXPECT_FALSE(context.global_scripts.has_value());

    // Copying the span into a vector lets the whole list compare in one assertion.
    std::vector<std::string_view> icons(context.config.bundle.icons.begin(), context.config.bundle.icons.end());
    EXPECT_EQ(icons, (std::vector<std::string_view> { "icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico" }));
    EXPECT_NE(context.config.bundle.webview_install_mode, "fixedRuntime");

    ASSERT_EQ(context.config.app.windows.size(), 1u);
    auto const& main = context.config.app.windows[0];
    EXPECT_EQ(main.label, "main");
    EXPECT_TRUE(main.create);
    EXPECT_EQ(main.url, "index.html");
    EXPECT_EQ(main.title, "Quillmere");
    EXPECT_EQ(main.width, 800);
    EXPECT_EQ(main.height, 600);
    for (bool on : { main.resizable, main.maximizable, main.minimizable, main.closable, main.focus, main.visible, main.decorations, main.shadow, main.drag_drop_enabled })
        EXPECT_TRUE(on);
    for (bool off : { main.center, main.fullscreen, main.maximized, main.transparent, main.always_on_top })
        EXPECT_FALSE(off);
    EXPECT_FALSE(main.devtools.has_value());

    // The icon is a view of the stored pixels: same address, nothing copied.
    EXPECT_EQ(context.default_window_icon.width, 16u);
    EXPECT_EQ(context.default_window_icon.height, 16u);
    EXPECT_EQ(context.default_window_icon.rgba.size(), 1024u);
    EXPECT_EQ(context.default_window_icon.rgba.data(), generated::compiled_config.window_icon_rgba.data());
}

TEST(ContextBuilder, FailsOnTextsThatDontParse)
{
    auto broken_version = generated::compiled_config;
    broken_version.version = "0.1";
    auto failed = build_context(broken_version, generated::embedded_assets);
    ASSERT_TRUE(failed.is_error());
    // The error message quotes the offending text, so "0.1" must appear in it.
    EXPECT_NE(failed.error().message.find("0.1"), std::string::npos);

    auto broken_url = generated::compiled_config;
    // An IPv6 host missing its closing bracket makes g_uri_parse fail.
    broken_url.dev_url = "http://[::1";
    EXPECT_TRUE(build_context(broken_url, generated::embedded_assets).is_error());
}

struct VersionCase {
    char const* text;
    bool valid;
    SemanticVersion version;
};

class SemanticVersions : public testing::TestWithParam<VersionCase> { };

TEST_P(SemanticVersions, Parse)
{
    auto parsed = SemanticVersion::parse(GetParam().text);
    ASSERT_EQ(parsed.is_ok(), GetParam().valid) << GetParam().text;
    if (GetParam().valid) {
        EXPECT_EQ(parsed.value(), GetParam().version);
    }
}

// Each invalid case breaks a different rule: only two numbers, a leading zero in major, a numeric
// pre-release with a leading zero, an empty pre-release, a fourth number, and a non-digit prefix.
INSTANTIATE_TEST_SUITE_P(Texts, SemanticVersions,
    testing::Values(
        VersionCase { "0.1.0", true, { 0, 1, 0, "", "" } },
        VersionCase { "10.20.30-rc.1+build.5", true, { 10, 20, 30, "rc.1", "build.5" } },
        VersionCase { "0.1", false, {} },
        VersionCase { "01.1.0", false, {} },
        VersionCase { "1.0.0-01", false, {} },
        VersionCase { "1.0.0-", false, {} },
        VersionCase { "1.0.0.0", false, {} },
        VersionCase { "v1.0.0", false, {} }),
    [](auto const& info) { return quill::testing_support::case_name(info.index, info.param.text); });

TEST(AssetSet, HoldsEveryFileOfThePageBuildByteForByte)
{
    auto context = built();
    auto files = page_files();
    ASSERT_FALSE(files.empty());
    auto listed = context.assets->list_assets();
    // Equal sizes, plus every listed path existing on disk and being unique, show that the listing
    // and the folder match one to one.
    EXPECT_EQ(listed.size(), files.size());
    std::vector<std::string> listed_paths;
    for (auto const& entry : listed) {
        listed_paths.emplace_back(entry.path);
        auto decoded = context.assets->get_asset(entry.path);
        ASSERT_TRUE(decoded.has_value()) << entry.path;
        ASSERT_TRUE(files.contains(std::string(entry.path))) << entry.path;
        EXPECT_EQ(*decoded, files[std::string(entry.path)]) << entry.path;
        // list_assets yields the stored, still compressed bytes.
        EXPECT_EQ(AssetSet::decode(entry.stored), decoded);
    }
    // Stored order is the table's slot order: every path is listed once, and looking a path up
    // finds the very entry listed in that place.
    std::ranges::sort(listed_paths);
    // adjacent_find on the sorted paths reveals any duplicate.
    EXPECT_TRUE(std::ranges::adjacent_find(listed_paths) == listed_paths.end());
    // find must return the address of this very entry, which shows each entry sits in the slot its
    // path hashes to.
    for (auto const& entry : listed)
        EXPECT_EQ(generated::embedded_assets.assets.find(entry.path), &entry);
}

TEST(AssetSet, MissesWhatIsNotStoredExactly)
{
    auto context = built();
    ASSERT_TRUE(context.assets->get_asset("/index.html").has_value());
    // These keys miss a leading slash, differ in case, add a trailing slash or name no file. The
    // root and the empty key are included too, and all must miss.
    for (char const* key : { "index.html", "/INDEX.HTML", "/Index.html", "/", "", "/index.html/", "/no-such-file.js" })
        EXPECT_FALSE(context.assets->get_asset(key).has_value()) << key;
}

TEST(AssetSet, TwoCallsGiveTwoEqualBuffers)
{
    auto context = built();
    auto first = context.assets->get_asset("/index.html");
    auto second = context.assets->get_asset("/index.html");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, *second);
    // Different data pointers show that each call decodes into its own buffer.
    EXPECT_NE(first->data(), second->data());
}

TEST(AssetSet, AStreamCutShortOrWithTrailingBytesGivesNothing)
{
    auto context = built();
    auto const* entry = generated::embedded_assets.assets.find("/index.html");
    ASSERT_NE(entry, nullptr);
    // Above two bytes, the half-length cut and the one-short cut differ: a 3-byte stream gives
    // cuts of 1 and 2 bytes.
    ASSERT_GT(entry->stored.size(), 2u);
    EXPECT_TRUE(AssetSet::decode(entry->stored).has_value());
    EXPECT_FALSE(AssetSet::decode(entry->stored.first(entry->stored.size() - 1)).has_value());
    EXPECT_FALSE(AssetSet::decode(entry->stored.first(entry->stored.size() / 2)).has_value());
    std::vector<std::uint8_t> longer(entry->stored.begin(), entry->stored.end());
    // One zero byte after a complete stream triggers decode's leftover-input check.
    longer.push_back(0);
    EXPECT_FALSE(AssetSet::decode(longer).has_value());
}

TEST(AssetSet, ScriptHashesCoverEveryScriptInPathOrder)
{
    auto context = built();
    std::vector<std::string> expected;
    for (auto const& [path, content] : page_files()) { // std::map: ascending byte order of paths
        // The expected hashes come from each .js file's content, in the map's path order.
        if (path.ends_with(".js"))
            expected.push_back(quill::tools::script_hash_text(content));
    }
    ASSERT_FALSE(expected.empty());
    // The same full list is expected for a stored page and for an arbitrary path.
    for (char const* page : { "/index.html", "/anything" }) {
        auto hashes = context.assets->page_script_hashes(page);
        ASSERT_EQ(hashes.size(), expected.size());
        for (std::size_t index = 0; index < hashes.size(); ++index) {
            EXPECT_EQ(hashes[index].kind, quill::shell::ScriptHash::Kind::Script);
            EXPECT_EQ(hashes[index].text, expected[index]);
            // Every hash text is checked against one fixed length.
            EXPECT_EQ(hashes[index].text.size(), 53u);
        }
    }
}

/*
 * Checks that the build-time perfect hash layout works with the runtime PerfectHashTable. Each
 * laid-out path must be found in its own slot, other paths must not be found, and the same input
 * must give the same layout. It also checks the quoted SHA-256 text that names script contents.
 */
#include "AssetSource.h"
#include "context/PathHash.h"

#include <gtest/gtest.h>
#include <set>

using namespace quill;

namespace {

struct Entry {
    std::string_view path;
};

} // namespace

// Every path finds its own slot with one hash and one comparison, for table sizes well beyond
// a page build; other paths, even ones differing only in case, find nothing.
TEST(PerfectHash, EveryPathFindsItsOwnEntry)
{
    for (std::size_t count : { 1u, 2u, 22u, 150u, 600u }) {
        std::vector<std::string> paths;
        for (std::size_t index = 0; index < count; ++index)
            paths.push_back("/_app/immutable/chunks/" + std::to_string(index * 7919) + ".js");
        auto layout = tools::layout_perfect_hash(paths);
        ASSERT_TRUE(layout.is_ok()) << count;
        ASSERT_EQ(layout.value().order.size(), count);
        // A set of the same size as the count shows that order has no duplicates, so it is a
        // permutation of the path indices.
        EXPECT_EQ(std::set<std::size_t>(layout.value().order.begin(), layout.value().order.end()).size(), count);
        std::vector<Entry> entries;
        // Slot i holds paths[order[i]], which is the arrangement the key and displacements were
        // laid out for.
        for (auto index : layout.value().order)
            entries.push_back({ paths[index] });
        context::PerfectHashTable<Entry> table { layout.value().key, layout.value().displacements, entries };
        for (auto const& path : paths) {
            auto const* found = table.find(path);
            ASSERT_NE(found, nullptr) << path;
            EXPECT_EQ(found->path, path);
        }
        // This differs only in case from "/_app/immutable/chunks/0.js", the path made from index
        // 0.
        EXPECT_EQ(table.find("/_APP/immutable/chunks/0.js"), nullptr);
        EXPECT_EQ(table.find("/missing.js"), nullptr);
    }
}

TEST(PerfectHash, TheLayoutIsTheSameEveryBuild)
{
    std::vector<std::string> paths { "/index.html", "/favicon.png", "/_app/env.js", "/_app/version.json" };
    auto first = tools::layout_perfect_hash(paths);
    auto second = tools::layout_perfect_hash(paths);
    ASSERT_TRUE(first.is_ok() && second.is_ok());
    EXPECT_EQ(first.value().key, second.value().key);
    EXPECT_EQ(first.value().order, second.value().order);
    EXPECT_EQ(first.value().displacements, second.value().displacements);
}

TEST(ScriptHash, IsTheQuotedBase64OfTheSha256)
{
    std::string_view text = "export const env={}";
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    auto hash = tools::script_hash_text(bytes);
    // 53 is 8 characters for "'sha256-", plus 44 base64 characters for the 32-byte digest, plus
    // the closing quote.
    EXPECT_EQ(hash.size(), 53u);
    EXPECT_TRUE(hash.starts_with("'sha256-"));
    // 32 bytes leave 2 bytes in the last base64 group, so it ends with one '=', which sits just
    // before the closing quote.
    EXPECT_EQ(hash[hash.size() - 2], '=');
    // SHA-256 of the empty input, a published value.
    EXPECT_EQ(tools::script_hash_text({}), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
}

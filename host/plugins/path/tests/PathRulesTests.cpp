/*
 * Checks the path rules against fixed inputs: join, normalize, dirname and extname through
 * parameterised suites of input and expected text, and basename, resolve, is_absolute and
 * components through plain tests. Each parameterised suite names its cases from the case index and
 * the input text.
 */
#include "plugins/path/PathRules.h"
#include "platform/testing/CaseNames.h"

#include <gtest/gtest.h>

using namespace quill::plugins::path;
namespace path = quill::plugins::path;

struct JoinCase {
    std::vector<std::string> parts;
    std::string expected;
};

class JoinTest : public testing::TestWithParam<JoinCase> { };

TEST_P(JoinTest, JoinsAndNormalises)
{
    EXPECT_EQ(join(GetParam().parts), GetParam().expected);
}

// Trailing or doubled slashes and "." parts vanish. ".." cannot climb above "/", so "/", "..",
// "..", "etc" gives "/etc". At the front of a relative result ".." is dropped, so "a", "..", "..",
// "b" gives "b". A later absolute part is appended rather than restarting, unlike resolve. An
// empty result is ".", and a backslash is no separator.
INSTANTIATE_TEST_SUITE_P(Cases, JoinTest,
    testing::Values(
        JoinCase { { "/work/app", "package.json" }, "/work/app/package.json" },
        JoinCase { { "/work/app/", "package.json" }, "/work/app/package.json" },
        JoinCase { { "/work//app///", "pnpm-lock.yaml" }, "/work/app/pnpm-lock.yaml" },
        JoinCase { { "/work/./app", "./src-tauri" }, "/work/app/src-tauri" },
        JoinCase { { "/work/app", "../other", "x" }, "/work/other/x" },
        JoinCase { { "/", "..", "..", "etc" }, "/etc" },
        JoinCase { { "/work/app", "" }, "/work/app" },
        JoinCase { { "", "a" }, "a" },
        JoinCase { { "a", "..", "..", "b" }, "b" },
        JoinCase { { "/work", "/abs" }, "/work/abs" },
        JoinCase { { "/" }, "/" },
        JoinCase { {}, "." },
        JoinCase { { "", "" }, "." },
        JoinCase { { "a", ".." }, "." },
        JoinCase { { "C:\\work", "x" }, "C:\\work/x" }),
    [](auto const& info) {
        // The name is each part followed by a space, passed to case_name along with the index.
        std::string text;
        for (auto const& part : info.param.parts)
            text += part + " ";
        return quill::testing_support::case_name(info.index, text);
    });

struct OneArgCase {
    std::string input;
    std::string expected;
};

class NormalizeTest : public testing::TestWithParam<OneArgCase> { };
TEST_P(NormalizeTest, Normalises) { EXPECT_EQ(normalize(GetParam().input), GetParam().expected); }
// An empty path gives ".". Climbing above "/" stops at "/", and "a/../../b/./c/.." comes down to
// "b".
INSTANTIATE_TEST_SUITE_P(Cases, NormalizeTest,
    testing::Values(OneArgCase { "", "." }, OneArgCase { "//", "/" }, OneArgCase { "/a/b/../../..", "/" },
        OneArgCase { "./a/./b/", "a/b" }, OneArgCase { "a/../../b/./c/..", "b" }, OneArgCase { "/a//b", "/a/b" }),
    [](auto const& info) { return quill::testing_support::case_name(info.index, info.param.input); });

class DirnameTest : public testing::TestWithParam<OneArgCase> { };
TEST_P(DirnameTest, TakesParent) { EXPECT_EQ(dirname(GetParam().input), GetParam().expected); }
// A trailing slash is ignored, so "/work/app/" gives "/work". A bare name gives ".", and "a//b"
// gives "a" without the doubled slash.
INSTANTIATE_TEST_SUITE_P(Cases, DirnameTest,
    testing::Values(OneArgCase { "/work/app/package.json", "/work/app" }, OneArgCase { "/work/app/", "/work" },
        OneArgCase { "/work", "/" }, OneArgCase { "/", "/" }, OneArgCase { "name", "." }, OneArgCase { "a//b", "a" }),
    [](auto const& info) { return quill::testing_support::case_name(info.index, info.param.input); });

class ExtnameTest : public testing::TestWithParam<OneArgCase> { };
TEST_P(ExtnameTest, TakesExtension) { EXPECT_EQ(extname(GetParam().input), GetParam().expected); }
// The text after the last dot of the final name, without the dot. It is empty for a name that
// starts with a dot, a dot that sits only in a folder name, or a trailing dot.
INSTANTIATE_TEST_SUITE_P(Cases, ExtnameTest,
    testing::Values(OneArgCase { "/a/package.json", "json" }, OneArgCase { "/a/b.tar.gz", "gz" },
        OneArgCase { "/a/.gitignore", "" }, OneArgCase { "/a.d/Makefile", "" }, OneArgCase { "/a/x.", "" }),
    [](auto const& info) { return quill::testing_support::case_name(info.index, info.param.input); });

TEST(PathRules, BasenameCutsOnlyAShorterSuffix)
{
    EXPECT_EQ(path::basename("/a/package.json"), "package.json");
    EXPECT_EQ(path::basename("/a/package.json/"), "package.json");
    EXPECT_EQ(path::basename("/a/package.json", ".json"), "package");
    // The suffix is cut only when something remains, so ".json" with ".json" stays whole.
    EXPECT_EQ(path::basename("/a/.json", ".json"), ".json");
    EXPECT_EQ(path::basename("/"), "");
}

TEST(PathRules, ResolveRestartsAtAbsoluteParts)
{
    EXPECT_EQ(resolve("/home/u", { "work", "app" }), "/home/u/work/app");
    // "/srv" restarts from the root, and "../x" then climbs to "/x".
    EXPECT_EQ(resolve("/home/u", { "work", "/srv", "../x" }), "/x");
    EXPECT_EQ(resolve("/home/u", {}), "/home/u");
    EXPECT_TRUE(is_absolute("/x"));
    EXPECT_FALSE(is_absolute("x/y"));
    EXPECT_FALSE(is_absolute(""));
}

TEST(PathRules, ComponentsSkipEmptyParts)
{
    using Parts = std::vector<std::string_view>;
    // Empty parts from "//" and the trailing slash are dropped, but "." and ".." are kept as
    // written, without normalising.
    EXPECT_EQ(components("/work//app/./package.json/"), (Parts { "work", "app", ".", "package.json" }));
    EXPECT_EQ(components("a/../b"), (Parts { "a", "..", "b" }));
    EXPECT_EQ(components("/"), Parts {});
    EXPECT_EQ(components(""), Parts {});
}

/*
 * Tests the choice between GPU and CPU painting, using a temporary folder in place of /dev/dri.
 * painting_for answers Gpu when an entry such as renderD128 or renderD129 is present, and Cpu for
 * card0 alone, an empty folder or no folder. choose_painting sets WEBKIT_SKIA_ENABLE_CPU_RENDERING
 * to "1" only in the Cpu case and leaves a value already set. DriFolder makes the folder with one
 * file per entry and removes it all when destroyed.
 */
#include "platform/GUniquePtr.h"
#include "platform/Painting.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace quill::shell;

namespace {

constexpr char const* cpu_variable = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

// A folder standing in for /dev/dri with the given entries.
class DriFolder {
public:
    explicit DriFolder(std::vector<std::string> const& entries)
    {
        // g_dir_make_tmp replaces the XXXXXX with a unique name; GCharPtr frees the returned
        // string once m_path has copied it.
        GCharPtr made(g_dir_make_tmp("quill-dri-XXXXXX", nullptr));
        m_path = made.get();
        for (auto const& entry : entries)
            std::ofstream(m_path / entry).put('\n');
    }
    ~DriFolder() { std::filesystem::remove_all(m_path); }
    char const* path() const { return m_path.c_str(); }

private:
    std::filesystem::path m_path;
};

struct PaintingCase {
    char const* name;
    std::vector<std::string> entries;
    Painting expected;
};

class PaintingFor : public testing::TestWithParam<PaintingCase> { };

} // namespace

TEST_P(PaintingFor, IsGpuOnlyWithARenderNode)
{
    DriFolder dri(GetParam().entries);
    EXPECT_EQ(painting_for(dri.path()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PaintingFor,
    testing::Values(PaintingCase { "render_node", { "card0", "renderD128" }, Painting::Gpu },
        PaintingCase { "second_render_node", { "renderD129" }, Painting::Gpu },
        PaintingCase { "display_card_only", { "card0" }, Painting::Cpu },
        PaintingCase { "empty", {}, Painting::Cpu }),
    [](auto const& info) { return std::string(info.param.name); });

TEST(Painting, NoDriFolderMeansCpu)
{
    EXPECT_EQ(painting_for("/nonexistent/quill-dri"), Painting::Cpu);
}

TEST(Painting, CpuPaintingIsAskedForOnlyWithoutARenderNodeAndNeverOverridden)
{
    DriFolder gpu({ "renderD128" });
    DriFolder none({});

    // Starting unset means the first check sees only what choose_painting did.
    g_unsetenv(cpu_variable);
    choose_painting(gpu.path());
    EXPECT_EQ(g_getenv(cpu_variable), nullptr);

    choose_painting(none.path());
    ASSERT_NE(g_getenv(cpu_variable), nullptr);
    EXPECT_STREQ(g_getenv(cpu_variable), "1");

    // A user's own choice stays.
    g_setenv(cpu_variable, "0", TRUE);
    choose_painting(none.path());
    EXPECT_STREQ(g_getenv(cpu_variable), "0");
    // Unset again so no later test in the process inherits the value.
    g_unsetenv(cpu_variable);
}

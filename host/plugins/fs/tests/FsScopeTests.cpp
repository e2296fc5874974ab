/*
 * Tests FsScope, the path gate behind the fs plugin, and ScopeStateFile, which keeps picked
 * folders across runs. check resolves a sent path through symlinks and dot-dot, admits it relative
 * to folders admitted with direct entries, dropped folders at any depth or dropped files
 * themselves, and answers the resolved path. resolve_for_scope is driven with a counting probe to
 * show that a deep, partly missing path resolves in a logarithmic number of realpath calls. The
 * KeptFolders cases follow a folder from admit_folder and keep_picked_folder in one FsScope to
 * admit_kept_folders in the next, and cover keep_only narrowing, corrupt files set aside, and
 * saves that fail.
 */
#include "plugins/fs/FsScope.h"

#include <bit>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

using namespace quill::plugins;
namespace fs = std::filesystem;

namespace {

// Temporary directory that lives as long as the object. Each helper creates what it needs below
// root and returns the absolute path as a string.
class TempTree {
public:
    TempTree()
    {
        char pattern[] = "/tmp/quill-scope-XXXXXX";
        // mkdtemp fills in the X characters of the writable array in place.
        root = fs::path(mkdtemp(pattern));
    }
    ~TempTree() { fs::remove_all(root); }

    // Creates any missing parent folders first, so one call can place a file several levels deep.
    std::string file(std::string const& relative, std::string const& text = "x")
    {
        auto path = root / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
        return path.string();
    }
    std::string folder(std::string const& relative)
    {
        fs::create_directories(root / relative);
        return (root / relative).string();
    }
    std::string link(std::string const& relative, std::string const& target)
    {
        // The target is stored as given, so a relative target resolves from the link's own folder.
        fs::create_symlink(target, root / relative);
        return (root / relative).string();
    }
    std::string at(std::string const& relative) const { return (root / relative).string(); }

    fs::path root;
};

struct ScopeCase {
    char const* name;
    char const* relative;
    bool admitted;
};

// Each case gets a new tree and a new scope in which only ws/proj is admitted, with direct
// entries.
class PickedFolder : public testing::TestWithParam<ScopeCase> {
protected:
    void SetUp() override
    {
        tree.file("outside/secret.txt");
        tree.file("ws/proj/package.json");
        tree.file("ws/proj/sub/deep.txt");
        // From ws/proj, ../../outside climbs to the root's outside folder, so the link leaves the
        // admitted folder.
        tree.link("ws/proj/link_out", "../../outside");
        tree.link("ws/proj/file_link", "../../outside/secret.txt");
        // alias at the root points at ws/proj, so paths through it resolve back inside.
        tree.link("alias", "ws/proj");
        scope->admit_folder(tree.at("ws/proj"), FsScope::Depth::DirectEntries);
    }

    TempTree tree;
    std::shared_ptr<FsScope> scope = FsScope::create("");
};

// Compares the admission decision with the expected one, and for a refusal checks the message.
TEST_P(PickedFolder, DecidesOnTheResolvedPath)
{
    auto sent = tree.at(GetParam().relative);
    auto decision = scope->check(sent);
    EXPECT_EQ(decision.is_ok(), GetParam().admitted) << sent;
    if (!GetParam().admitted) {
        // The refusal echoes the path as sent, not the resolved one.
        EXPECT_EQ(decision.error().message, "forbidden path: " + sent);
    }
}

// A missing direct entry is admitted because its resolved parent is the folder. ws/proj2 is
// refused although its name starts with ws/proj, so admission is not a string prefix test. A ..
// after a missing component cannot be resolved on disk and is refused even though it lexically
// returns inside.
INSTANTIATE_TEST_SUITE_P(Cases, PickedFolder,
    testing::Values(
        ScopeCase { "folder_itself", "ws/proj", true },
        ScopeCase { "folder_with_slash", "ws/proj/", true },
        ScopeCase { "direct_entry", "ws/proj/package.json", true },
        ScopeCase { "missing_direct_entry", "ws/proj/pnpm-lock.yaml", true },
        ScopeCase { "dot_dot_back_inside", "ws/proj/sub/../package.json", true },
        ScopeCase { "through_a_link_to_the_folder", "alias/package.json", true },
        ScopeCase { "two_levels_down", "ws/proj/sub/deep.txt", false },
        ScopeCase { "missing_two_levels_down", "ws/proj/sub/none", false },
        ScopeCase { "dot_dot_out", "ws/proj/../../outside/secret.txt", false },
        ScopeCase { "parent_folder", "ws", false },
        ScopeCase { "sibling_folder", "ws/other", false },
        ScopeCase { "folder_link_out", "ws/proj/link_out", false },
        ScopeCase { "through_folder_link_out", "ws/proj/link_out/secret.txt", false },
        ScopeCase { "file_link_out", "ws/proj/file_link", false },
        ScopeCase { "outside_every_folder", "outside/secret.txt", false },
        ScopeCase { "dot_dot_after_missing", "ws/proj/none/../package.json", false },
        ScopeCase { "name_prefix_of_folder", "ws/proj2/package.json", false }),
    [](auto const& info) { return std::string(info.param.name); });

// With no folder admitted, an empty path and a bare relative name are both refused, each echoed in
// the message.
TEST(FsScope, EmptyAndRelativeOutsidePathsAreForbidden)
{
    auto scope = FsScope::create("");
    EXPECT_EQ(scope->check("").error().message, "forbidden path: ");
    EXPECT_EQ(scope->check("package.json").error().message, "forbidden path: package.json");
}

TEST(FsScope, PathWithANulIsForbidden)
{
    TempTree tree;
    auto proj = tree.folder("proj");
    tree.file("proj/package.json");
    auto scope = FsScope::create("");
    scope->admit_folder(proj, FsScope::Depth::DirectEntries);
    // The std::string carries the NUL, but a C call would stop at it and see proj/package.json,
    // which the last line shows is admitted. check must refuse the whole string instead.
    auto sent = proj + "/package.json" + std::string(1, '\0') + "/../../etc/passwd";
    EXPECT_EQ(scope->check(sent).error().message, "forbidden path: " + sent);
    EXPECT_TRUE(scope->check(proj + "/package.json").is_ok());
}

// A dropped folder admits any depth below it, missing entries included. A link inside it that
// leads out is still refused, because the decision follows the resolved path.
TEST(FsScope, DroppedFolderAdmitsEverythingBelowButNotLinksOut)
{
    TempTree tree;
    tree.file("outside/secret.txt");
    auto deep = tree.file("drop/a/b/c.txt");
    auto out = tree.link("drop/a/out", "../../outside");
    auto scope = FsScope::create("");
    scope->admit_dropped(tree.at("drop"));
    EXPECT_TRUE(scope->check(deep).is_ok());
    EXPECT_TRUE(scope->check(tree.at("drop/a/b/missing")).is_ok());
    EXPECT_FALSE(scope->check(out + "/secret.txt").is_ok());
    EXPECT_FALSE(scope->check(tree.at("outside/secret.txt")).is_ok());
}

// A dropped file admits only itself: neither its sibling nor its folder.
TEST(FsScope, DroppedFileAdmitsOnlyItself)
{
    TempTree tree;
    auto dropped = tree.file("d/notes.txt");
    auto sibling = tree.file("d/other.txt");
    auto scope = FsScope::create("");
    scope->admit_dropped(dropped);
    EXPECT_TRUE(scope->check(dropped).is_ok());
    EXPECT_FALSE(scope->check(sibling).is_ok());
    EXPECT_FALSE(scope->check(tree.at("d")).is_ok());
}

// Both the admitted folder and the checked path go through alias. check answers the canonical path
// of the real file.
TEST(FsScope, CheckAnswersTheResolvedPath)
{
    TempTree tree;
    tree.file("ws/proj/package.json");
    tree.link("alias", "ws/proj");
    auto scope = FsScope::create("");
    scope->admit_folder(tree.at("alias"), FsScope::Depth::DirectEntries);
    auto resolved = scope->check(tree.at("alias/package.json"));
    ASSERT_TRUE(resolved.is_ok());
    EXPECT_EQ(resolved.value(), fs::canonical(tree.at("ws/proj/package.json")).string());
}

// Four admitting threads take every fourth folder (t, t+4, ...), so together they admit all 32
// once, while four other threads run checks. The racing check results are discarded; afterwards
// every folder must be admitted, so no admission is lost.
TEST(FsScope, ConcurrentAdmissionsAndChecks)
{
    TempTree tree;
    std::vector<std::string> folders;
    for (int i = 0; i < 32; ++i)
        folders.push_back(tree.folder("f" + std::to_string(i)));
    auto scope = FsScope::create("");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = t; i < 32; i += 4)
                scope->admit_folder(folders[i], FsScope::Depth::DirectEntries);
        });
        threads.emplace_back([&] {
            for (int round = 0; round < 200; ++round)
                (void)scope->check(folders[round % 32] + "/x");
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (auto const& folder : folders)
        EXPECT_TRUE(scope->check(folder + "/package.json").is_ok()) << folder;
}

struct DeepCase {
    char const* name;
    int existing; // nested folders made on disk
    int missing;  // components below them that don't exist
    char const* tail; // appended after them
    bool resolves;
};

// Parameterized test for resolve_for_scope on very deep paths.
class DeepPath : public testing::TestWithParam<DeepCase> { };

// Finding how much of a deep path exists takes a few probes, not one per component (each probe
// of a leading part costs the part's length again).
TEST_P(DeepPath, ResolvesInAFewProbes)
{
    TempTree tree;
    std::string existing, missing;
    // Example: existing = 150 builds "d/" 150 times. Only that part is created on disk, and the
    // missing part repeats "a/".
    for (int i = 0; i < GetParam().existing; ++i)
        existing += "d/";
    for (int i = 0; i < GetParam().missing; ++i)
        missing += "a/";
    tree.folder(existing);
    auto sent = tree.at(existing + missing + GetParam().tail);

    int probes = 0;
    // The probe counts its calls and answers realpath's result, or nullopt when the path does not
    // resolve.
    auto resolved = resolve_for_scope(sent, [&](std::string const& path) -> std::optional<std::string> {
        ++probes;
        char buffer[PATH_MAX];
        if (!realpath(path.c_str(), buffer))
            return std::nullopt;
        return std::string(buffer);
    });
    // The expected result is the canonical root followed by the sent components as written,
    // missing ones included.
    auto expected = fs::canonical(tree.root).string() + "/" + existing + missing + GetParam().tail;
    // The case that cannot resolve expects an empty result.
    EXPECT_EQ(resolved, GetParam().resolves ? expected : "");
    auto components = GetParam().existing + GetParam().missing + 8;
    // Example: all_missing has 0 + 2000 + 8 = 2008 components; bit_width(2008) is 11, so at most
    // 24 probes are allowed instead of about 2000.
    EXPECT_LE(probes, 2 * std::bit_width(unsigned(components)) + 2) << "components: " << components;
    // The overload without a probe must give the same result as the realpath probe.
    EXPECT_EQ(resolve_for_scope(sent), resolved);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeepPath,
    testing::Values(DeepCase { "all_missing", 0, 2000, "x", true }, DeepCase { "half_existing", 150, 1800, "x", true },
        DeepCase { "dot_dot_after_missing", 100, 1500, "../x", false }),
    [](auto const& info) { return std::string(info.param.name); });

class KeptFolders : public testing::Test {
protected:
    // The state file sits one folder below data. That folder is not created by the tree, so the
    // save has to create it, and its mode is checked later.
    std::string state_file() const { return tree.at("data/com.quill-mere.app/fs-scope.json"); }
    TempTree tree;
};

TEST_F(KeptFolders, PickedFolderIsAdmittedInTheNextRun)
{
    auto proj = tree.file("ws/proj/package.json");
    {
        auto first_run = FsScope::create(state_file());
        // admit_kept_folders answers a falsy value when there is no problem, here because no state
        // file exists yet.
        EXPECT_FALSE(first_run->admit_kept_folders());
        first_run->admit_folder(tree.at("ws/proj"), FsScope::Depth::DirectEntries);
        // Keeping the same folder twice succeeds, and the loaded list below shows it is stored
        // once.
        ASSERT_TRUE(first_run->keep_picked_folder(tree.at("ws/proj"), FsScope::Depth::DirectEntries).is_ok());
        ASSERT_TRUE(first_run->keep_picked_folder(tree.at("ws/proj"), FsScope::Depth::DirectEntries).is_ok());
    }
    auto next_run = FsScope::create(state_file());
    // A new FsScope admits nothing until admit_kept_folders loads the file.
    EXPECT_FALSE(next_run->check(proj).is_ok());
    EXPECT_FALSE(next_run->admit_kept_folders());
    EXPECT_TRUE(next_run->check(proj).is_ok());

    struct stat info;
    ASSERT_EQ(stat(state_file().c_str(), &info), 0);
    // The state file is readable and writable by the owner only, and its folder has no group or
    // other bits.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(tree.at("data/com.quill-mere.app").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0077, 0u);

    auto loaded = ScopeStateFile(state_file()).load();
    EXPECT_EQ(loaded.folders, (std::vector<KeptFolder> { { tree.at("ws/proj"), false } }));
}

TEST_F(KeptFolders, SaveReplacesTheWholeFileAndLeavesNoTemporaries)
{
    // The old content is longer than the new one, so a write in place would leave a tail of it
    // behind.
    tree.file("data/com.quill-mere.app/fs-scope.json", std::string(4096, ' ') + "{\"folders\": []}");
    ScopeStateFile file(state_file());
    ASSERT_TRUE(file.save({ { "/w/a", false }, { "/w/b", true } }).is_ok());
    auto loaded = file.load();
    EXPECT_FALSE(loaded.problem);
    EXPECT_EQ(loaded.folders, (std::vector<KeptFolder> { { "/w/a", false }, { "/w/b", true } }));
    std::vector<std::string> names;
    for (auto const& entry : fs::directory_iterator(tree.at("data/com.quill-mere.app")))
        names.push_back(entry.path().filename());
    // Only fs-scope.json remains in the folder: the save leaves no temporary file next to it.
    EXPECT_EQ(names, (std::vector<std::string> { "fs-scope.json" }));
}

TEST_F(KeptFolders, CorruptFileIsSetAsideAndTheScopeStartsEmpty)
{
    auto proj = tree.file("ws/proj/package.json");
    // The five inputs: truncated JSON, a top level that is not an object, a non-string path, a
    // path whose bytes are not valid UTF-8, and a path with an escaped NUL.
    for (auto const* corrupt : { "{\"folders\": [", "[1, 2]", "{\"folders\": [{\"path\": 7}]}", "{\"folders\": [{\"path\": \"/w/caf\xe9\"}]}",
             "{\"folders\": [{\"path\": \"/w/a\\u0000b\"}]}" }) {
        tree.file("data/com.quill-mere.app/fs-scope.json", corrupt);
        auto scope = FsScope::create(state_file());
        auto problem = scope->admit_kept_folders();
        ASSERT_TRUE(problem) << corrupt;
        // The corrupt file no longer exists under its own name, and nothing of it is admitted.
        EXPECT_FALSE(fs::exists(state_file()));
        EXPECT_FALSE(scope->check(proj).is_ok());

        bool kept_aside = false;
        for (auto const& entry : fs::directory_iterator(tree.at("data/com.quill-mere.app"))) {
            std::ifstream in(entry.path());
            std::string text((std::istreambuf_iterator<char>(in)), {});
            // The set-aside copy is named fs-scope.json.corrupt- plus a suffix and holds the
            // corrupt text unchanged.
            kept_aside |= entry.path().filename().string().starts_with("fs-scope.json.corrupt-") && text == corrupt;
            // Every entry is removed so the next input starts with an empty data folder.
            fs::remove(entry.path());
        }
        EXPECT_TRUE(kept_aside) << corrupt;

        // The next pick writes a fresh file.
        scope->admit_folder(tree.at("ws/proj"), FsScope::Depth::DirectEntries);
        ASSERT_TRUE(scope->keep_picked_folder(tree.at("ws/proj"), FsScope::Depth::DirectEntries).is_ok());
        // After a corrupt load, the next keep writes a fresh file with just the new folder.
        EXPECT_EQ(ScopeStateFile(state_file()).load().folders.size(), 1u);
        fs::remove(state_file());
    }
}

// keep_only keeps the intersection of its list with what was kept: never_picked is not added, and
// a is dropped from the file.
TEST_F(KeptFolders, TheWorkspaceListOnlyNarrowsWhatIsKept)
{
    auto a = tree.folder("ws/a");
    auto b = tree.folder("ws/b");
    auto never_picked = tree.folder("ws/c");
    auto scope = FsScope::create(state_file());
    for (auto const& folder : { a, b }) {
        scope->admit_folder(folder, FsScope::Depth::DirectEntries);
        ASSERT_TRUE(scope->keep_picked_folder(folder, FsScope::Depth::DirectEntries).is_ok());
    }
    ASSERT_TRUE(scope->keep_only({ b, never_picked }).is_ok());
    EXPECT_EQ(ScopeStateFile(state_file()).load().folders, (std::vector<KeptFolder> { { b, false } }));
    // Still admitted in this run; only later runs lose it.
    EXPECT_TRUE(scope->check(a + "/package.json").is_ok());
    // Naming never_picked in keep_only did not admit it.
    EXPECT_FALSE(scope->check(never_picked + "/package.json").is_ok());
    auto next_run = FsScope::create(state_file());
    EXPECT_FALSE(next_run->admit_kept_folders());
    EXPECT_FALSE(next_run->check(a + "/package.json").is_ok());
    EXPECT_TRUE(next_run->check(b + "/package.json").is_ok());
}

TEST_F(KeptFolders, AFolderNameThatIsNotUtf8IsNotKept)
{
    auto latin1 = tree.folder("caf\xe9");
    auto scope = FsScope::create(state_file());
    auto kept = scope->keep_picked_folder(latin1, FsScope::Depth::DirectEntries);
    ASSERT_TRUE(kept.is_error());
    // The message shows the path with the byte that is not valid UTF-8 replaced, and no state file
    // is written.
    EXPECT_EQ(kept.error().message, "the folder name is not valid UTF-8 and is not kept: " + tree.at("caf\uFFFD"));
    EXPECT_FALSE(fs::exists(state_file()));
}

TEST_F(KeptFolders, FailedSaveKeepsTheFolderAdmittedForThisRun)
{
    auto proj = tree.file("ws/proj/package.json");
    // A file stands where the data folder has to be created, so the save fails.
    tree.file("data/com.quill-mere.app", "a file where the folder should be");
    auto scope = FsScope::create(state_file());
    scope->admit_folder(tree.at("ws/proj"), FsScope::Depth::DirectEntries);
    auto saved = scope->keep_picked_folder(tree.at("ws/proj"), FsScope::Depth::DirectEntries);
    ASSERT_TRUE(saved.is_error());
    // The failure message names the data folder path.
    EXPECT_NE(saved.error().message.find("com.quill-mere.app"), std::string::npos);
    // The in-memory admission survives the failed save.
    EXPECT_TRUE(scope->check(proj).is_ok());
}

TEST_F(KeptFolders, AListThatCouldNotBeSavedIsNotAnsweredAsKeptWhenAskedAgain)
{
    auto a = tree.folder("ws/a");
    auto b = tree.folder("ws/b");
    auto scope = FsScope::create(state_file());
    for (auto const& folder : { a, b })
        ASSERT_TRUE(scope->keep_picked_folder(folder, FsScope::Depth::DirectEntries).is_ok());

    // The data folder turns into a file: every save fails until it is a folder again.
    auto data = tree.at("data/com.quill-mere.app");
    fs::remove_all(data);
    tree.file("data/com.quill-mere.app", "a file where the folder should be");
    auto c = tree.folder("ws/c");
    // Each repeated call must fail again. A list that failed to save must not be treated as
    // already written and skipped on the retry.
    EXPECT_TRUE(scope->keep_only({ b }).is_error());
    EXPECT_TRUE(scope->keep_only({ b }).is_error()) << "the retry was answered as saved";
    EXPECT_TRUE(scope->keep_picked_folder(c, FsScope::Depth::DirectEntries).is_error());
    EXPECT_TRUE(scope->keep_picked_folder(c, FsScope::Depth::DirectEntries).is_error()) << "the retry was answered as saved";

    fs::remove(data);
    fs::create_directories(data);
    // Once the folder is back, the save holds b and c. c's earlier keep failed on disk but stayed
    // in the in-memory list, and a was narrowed away.
    ASSERT_TRUE(scope->keep_only({ b, c }).is_ok());
    EXPECT_EQ(ScopeStateFile(state_file()).load().folders, (std::vector<KeptFolder> { { b, false }, { c, false } }));
}

} // namespace

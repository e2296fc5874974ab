/*
 * Checks the generated capability set, the Authority that decides access from it, glob matching of
 * labels and URLs, and the capability source generator. The first two tests pin the shipped
 * grants: how many keys there are, one local "main" grant per key, which keys must be present or
 * absent, the single spawn command scope, and the opener URL list. The Authority tests use a small
 * hand-built set to show that a denial wins over an allow, how remote URLs are matched, that scope
 * conversion is cached per entry type, and how conversion errors read. The generator tests write
 * permission files into a temporary directory and check the generator's errors and the escaping in
 * the source it emits.
 */
#include "bridge/Authority.h"
#include "bridge/CompiledCapabilities.h"
#include "platform/testing/CaseNames.h"
#include "tools/CapabilityGenerator.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace quill;
using namespace quill::bridge;

TEST(CompiledCapabilitySet, HoldsTheGrantedKeysWithOneLocalMainGrantEach)
{
    auto set = compiled_capability_set();
    // Adding or removing any grant changes this count, so it must be updated together with the
    // capability files.
    EXPECT_EQ(set.allowed.size(), 106u);
    EXPECT_TRUE(set.denied.empty());
    EXPECT_FALSE(set.application_manifest);
    for (auto const& [key, grants] : set.allowed) {
        ASSERT_EQ(grants.size(), 1u) << key;
        auto const& grant = grants[0];
        EXPECT_EQ(grant.context, CallOrigin::Kind::Local) << key;
        ASSERT_EQ(grant.window_labels.size(), 1u) << key;
        EXPECT_EQ(grant.window_labels[0].text(), "main");
        EXPECT_TRUE(grant.webview_labels.empty());
        // Only spawn carries a command scope id; every other grant has none.
        EXPECT_EQ(grant.command_scope_id.has_value(), key == "plugin:shell|spawn") << key;
    }
    // Spot checks of keys that must stay granted.
    for (auto const* key : { "plugin:path|join", "plugin:fs|exists", "plugin:fs|read_text_file", "plugin:dialog|open",
             "plugin:opener|reveal_item_in_dir", "plugin:shell|spawn", "plugin:shell|kill", "plugin:credentials|read_token",
             "plugin:credentials|write_token", "plugin:fs|sync_workspace_roots", "plugin:window|internal_toggle_maximize", "plugin:app|shell_version" })
        EXPECT_TRUE(set.allowed.contains(key)) << key;
    // Spot checks of keys that must stay ungranted. The Admission tests rely on several of these
    // being refused.
    for (auto const* key : { "plugin:dialog|message", "plugin:dialog|confirm", "plugin:shell|execute", "plugin:shell|stdin_write",
             "plugin:fs|write_file", "plugin:os|platform", "plugin:window|close", "plugin:window|set_title" })
        EXPECT_FALSE(set.allowed.contains(key)) << key;
}

TEST(CompiledCapabilitySet, HoldsTheSpawnListAndTheOpenerUrls)
{
    auto set = compiled_capability_set();
    ASSERT_EQ(set.command_scopes.size(), 1u);
    // Id 1 is the id the spawn grant points at, and the id the Admission spawn test expects in
    // scope_ids.
    auto const& spawn = set.command_scopes.at(1);
    ASSERT_EQ(spawn.allow.size(), 15u);
    EXPECT_TRUE(spawn.deny.empty());
    // Each entry is an object with name, cmd and args; args true lets any arguments through.
    EXPECT_EQ(spawn.allow.front(), (nlohmann::json { { "name", "npm" }, { "cmd", "npm" }, { "args", true } }));
    EXPECT_EQ(spawn.allow.back(), (nlohmann::json { { "name", "sh" }, { "cmd", "sh" }, { "args", true } }));

    ASSERT_EQ(set.global_scopes.size(), 1u);
    auto const& opener = set.global_scopes.at("opener");
    std::vector<std::string> urls;
    for (auto const& entry : opener.allow)
        urls.push_back(entry.at("url"));
    // The URL patterns must stay in this order.
    EXPECT_EQ(urls, (std::vector<std::string> { "mailto:*", "tel:*", "http://*", "https://*" }));
}

namespace {

// run is plainly allowed. any is both allowed and denied, to test precedence. remote needs a
// remote call whose URL matches the glob, from any window. Scope 7 holds 1, 2 and "three", so
// converting it as Number fails on the third value. Global scope "x" holds one number.
CapabilitySet small_set()
{
    CapabilitySet set;
    Grant local;
    local.window_labels.push_back(GlobPattern::compile("main"));
    local.command_scope_id = 7;
    set.allowed["plugin:x|run"].push_back(local);
    set.allowed["plugin:x|any"].push_back(local);
    set.denied["plugin:x|any"].push_back(local);
    Grant remote;
    remote.context = CallOrigin::Kind::Remote;
    remote.remote_url = GlobPattern::compile("https://*.example.com/*");
    remote.window_labels.push_back(GlobPattern::compile("*"));
    set.allowed["plugin:x|remote"].push_back(remote);
    set.command_scopes[7].allow = { 1, 2, "three" };
    set.global_scopes["x"].allow = { 4 };
    return set;
}

struct Number {
    int value;
    // Scope entry type used with command_scope and global_scope. Any non-integer is rejected with
    // its JSON dump; for example, "three" dumps with its quotes, giving the text checked below.
    static Result<Number> from_scope_value(nlohmann::json const& value)
    {
        if (!value.is_number_integer())
            return make_error("expected a number, found " + value.dump());
        return Number { value.get<int>() };
    }
};

} // namespace

TEST(Authority, DeniedGrantRefusesBeforeAllowed)
{
    Authority authority(small_set());
    EXPECT_TRUE(authority.resolve_access("plugin:x|run", "main", "main", {}).has_value());
    // any has an allowed grant but is refused because it also appears in denied.
    EXPECT_FALSE(authority.resolve_access("plugin:x|any", "main", "main", {}).has_value());
    EXPECT_FALSE(authority.resolve_access("plugin:x|missing", "main", "main", {}).has_value());
}

// A remote grant admits only a remote origin whose URL fits its glob. A host outside the pattern
// fails, a default (empty) origin fails, and the local grant on run refuses a remote caller.
TEST(Authority, RemoteGrantNeedsRemoteCallWithMatchingUrl)
{
    Authority authority(small_set());
    CallOrigin matching { CallOrigin::Kind::Remote, "https://app.example.com/a" };
    CallOrigin other { CallOrigin::Kind::Remote, "https://example.org/a" };
    EXPECT_TRUE(authority.resolve_access("plugin:x|remote", "w", "w", matching).has_value());
    EXPECT_FALSE(authority.resolve_access("plugin:x|remote", "w", "w", other).has_value());
    EXPECT_FALSE(authority.resolve_access("plugin:x|remote", "w", "w", {}).has_value());
    EXPECT_FALSE(authority.resolve_access("plugin:x|run", "main", "main", matching).has_value());
}

TEST(Authority, ConvertsEachScopeOncePerEntryTypeAndReportsBadValues)
{
    Authority authority(small_set());
    int conversions = 0;
    // Counts how many times conversion runs. It returns the number of allow entries behind a
    // type-erased pointer.
    shell::ScopeAccess::Converter counting = [&](std::vector<nlohmann::json> const& allow, std::vector<nlohmann::json> const&) -> Result<std::shared_ptr<void const>> {
        ++conversions;
        return std::shared_ptr<void const>(std::make_shared<std::size_t>(allow.size()));
    };
    auto first = authority.command_scopes({ 7 }, typeid(int), counting);
    auto second = authority.command_scopes({ 7 }, typeid(int), counting);
    ASSERT_TRUE(first.is_ok() && second.is_ok());
    // The second request with the same ids and type is served from the cached result and yields
    // the same pointer. A different type converts again, raising the count to 2.
    EXPECT_EQ(conversions, 1);
    EXPECT_EQ(first.value()[0], second.value()[0]);
    EXPECT_TRUE(authority.command_scopes({ 7 }, typeid(long), counting).is_ok());
    EXPECT_EQ(conversions, 2);

    shell::Invocation invocation;
    // Points the invocation at the authority, so command_scope and global_scope read scope 7 and
    // plug-in "x".
    invocation.scopes = &authority;
    invocation.plugin = "x";
    invocation.scope_ids = { 7 };
    auto numbers = invocation.command_scope<Number>();
    ASSERT_TRUE(numbers.is_error());
    // Conversion errors are prefixed with "error deserializing scope: " followed by the entry
    // type's own message.
    EXPECT_EQ(numbers.error().message, "error deserializing scope: expected a number, found \"three\"");
    auto global = invocation.global_scope<Number>();
    ASSERT_TRUE(global.is_ok());
    EXPECT_EQ(global.value().allow.size(), 1u);
    invocation.plugin = "none";
    // A plug-in with no global scope gets an empty allow list, not an error.
    EXPECT_TRUE(invocation.global_scope<Number>().value().allow.empty());
}

struct GlobCase {
    char const* pattern;
    char const* text;
    bool matches;
};

class Glob : public testing::TestWithParam<GlobCase> { };

TEST_P(Glob, Matches)
{
    EXPECT_EQ(GlobPattern::compile(GetParam().pattern).matches(GetParam().text), GetParam().matches)
        << GetParam().pattern << " vs " << GetParam().text;
}

// Matching is case sensitive and covers the whole text. * matches any run including none, and ?
// matches exactly one character. For "a*bc" against "abcbc", * cannot stop at "" because "bcbc" is
// not "bc"; it must take "bc" so that the remaining "bc" matches.
INSTANTIATE_TEST_SUITE_P(Cases, Glob,
    testing::Values(GlobCase { "main", "main", true }, GlobCase { "main", "Main", false }, GlobCase { "main", "main2", false },
        GlobCase { "main", "", false }, GlobCase { "*", "", true }, GlobCase { "*", "anything", true },
        GlobCase { "https://*", "https://example.com/a", true }, GlobCase { "https://*", "http://example.com", false },
        GlobCase { "a*b*c", "axxbyyc", true }, GlobCase { "a*b*c", "axxbyy", false }, GlobCase { "a*bc", "abcbc", true },
        GlobCase { "ma?n", "main", true }, GlobCase { "ma?n", "man", false }, GlobCase { "**x", "aax", true }),
    [](auto const& info) { return quill::testing_support::case_name(info.index, std::string(info.param.pattern) + " " + info.param.text); });

namespace {

// mkdtemp replaces the X characters with a unique suffix and creates the directory. The destructor
// removes it with everything written into it.
struct TemporaryDir {
    std::filesystem::path path;
    TemporaryDir()
    {
        char name[] = "/tmp/quill-capabilities-XXXXXX";
        path = mkdtemp(name);
    }
    ~TemporaryDir() { std::filesystem::remove_all(path); }
    // Each write replaces the file, so a test can rewrite main.json while permissions.json stays.
    void write(char const* file, std::string const& text) { std::ofstream(path / file) << text; }
};

// Turns a generator exception into its message. "<no error>" makes a missing failure show up
// plainly in the find checks and their output.
std::string generation_error(TemporaryDir const& dir)
{
    try {
        quill::tools::generate_capability_source(dir.path);
    } catch (std::exception const& error) {
        return error.what();
    }
    return "<no error>";
}

} // namespace

// b includes a, so granting both names plugin:a|x twice, and loop includes itself. The last
// main.json lists no windows. Each rewrite of main.json tests one error against the same
// permissions.json.
TEST(CapabilityGenerator, RefusesUnknownPermissionsAndDoubleGrants)
{
    TemporaryDir dir;
    dir.write("permissions.json", R"({"permissions":{"a":{"commands":["plugin:a|x"]},"b":{"includes":["a"]},"loop":{"includes":["loop"]}}})");
    dir.write("main.json", R"({"windows":["main"],"grants":["nope"]})");
    EXPECT_NE(generation_error(dir).find("unknown permission `nope`"), std::string::npos) << generation_error(dir);
    dir.write("main.json", R"({"windows":["main"],"grants":["a","b"]})");
    EXPECT_NE(generation_error(dir).find("grants `plugin:a|x` twice"), std::string::npos) << generation_error(dir);
    dir.write("main.json", R"({"windows":["main"],"grants":["loop"]})");
    EXPECT_NE(generation_error(dir).find("includes itself"), std::string::npos) << generation_error(dir);
    dir.write("main.json", R"({"grants":["a"]})");
    EXPECT_NE(generation_error(dir).find("main.json: grants to no window"), std::string::npos) << generation_error(dir);
}

// The generator must write texts as escaped C++ string literals. The quote and backslash get
// backslash escapes, the newline becomes octal \012 and the question mark becomes octal \077. The
// first command scope written is numbered 1.
TEST(CapabilityGenerator, EscapesTextsIntoTheSource)
{
    TemporaryDir dir;
    dir.write("permissions.json", R"({"permissions":{}})");
    dir.write("main.json", R"({"windows":["ma\"in\\"],"grants":[{"command":"plugin:a|x","allow":["line\nbreak?"]}]})");
    auto source = quill::tools::generate_capability_source(dir.path);
    EXPECT_NE(source.find(R"("ma\"in\\")"), std::string::npos) << source;
    EXPECT_NE(source.find(R"("line\012break\077")"), std::string::npos) << source;
    EXPECT_NE(source.find("set.command_scopes[1]"), std::string::npos);
}

/*
 * Tests how call text is parsed and admitted: the argument object with its nesting and size
 * limits, the message-handler text whose invoke key is checked before anything else, the request
 * form whose key, origin and size are checked in that order, and the log that reports dropped
 * calls a few lines a second.
 */
#include "calls/CallParsing.h"
#include "calls/DroppedCalls.h"
#include "platform/RateLimitedLog.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <map>

using namespace quill::shell;

namespace {

// Twenty characters long; the cases below drop its last character, or change only that character's
// case, to show that nothing short of the whole key passes.
constexpr char const* key = "0123456789abcdefghij";

// Wraps inner in that many arrays; nested(2) is "[[1]]".
std::string nested(std::size_t levels, std::string_view inner = "1")
{
    return std::string(levels, '[') + std::string(inner) + std::string(levels, ']');
}

struct ArgumentsCase {
    char const* label;
    std::string body;
    char const* error; // null: parses
};

class Arguments : public ::testing::TestWithParam<ArgumentsCase> { };

TEST_P(Arguments, AreParsedOnceWithALimitOnNesting)
{
    auto const& param = GetParam();
    auto args = parse_arguments(param.body, "join");
    if (!param.error) {
        ASSERT_TRUE(args.is_ok()) << args.error().message;
        EXPECT_TRUE(args.value().is_object());
        return;
    }
    ASSERT_TRUE(args.is_error());
    EXPECT_EQ(args.error().message, param.error);
}

// The outer object counts as a level: with max_argument_depth - 1 arrays inside, deepest_allowed
// sits exactly at the limit, and one_level_too_deep, with one more array, goes over it. The
// over-deep cases name the key whose value went too deep, and deep_and_unclosed shows that the
// depth limit is met before the missing brackets are noticed. The oversize body goes over the
// limit only by the few bytes around its string.
INSTANTIATE_TEST_SUITE_P(Cases, Arguments,
    ::testing::Values(
        ArgumentsCase { "empty_is_no_arguments", "", nullptr },
        ArgumentsCase { "deepest_allowed", R"({"paths":)" + nested(max_argument_depth - 1) + "}", nullptr },
        ArgumentsCase { "one_level_too_deep", R"({"a":1,"paths":)" + nested(max_argument_depth) + "}",
            "invalid args `paths` for command `join`: nested more than 64 levels deep" },
        ArgumentsCase { "hundred_thousand_levels", R"({"paths":)" + nested(100000) + "}",
            "invalid args `paths` for command `join`: nested more than 64 levels deep" },
        ArgumentsCase { "deep_and_unclosed", R"({"options":{"encoding":)" + std::string(100000, '['), 
            "invalid args `options` for command `join`: nested more than 64 levels deep" },
        ArgumentsCase { "lone_surrogate", R"({"paths":["\ud800"]})", "invalid args for command `join`: the arguments must be one JSON object" },
        ArgumentsCase { "not_an_object", R"(["a"])", "invalid args for command `join`: the arguments must be one JSON object" },
        ArgumentsCase { "trailing_text", R"({"paths":[]} x)", "invalid args for command `join`: the arguments must be one JSON object" },
        ArgumentsCase { "oversize", R"({"path":")" + std::string(max_call_body_size, 'a') + R"("})",
            "the call is larger than 4 MiB and was not read" }),
    [](auto const& info) { return std::string(info.param.label); });

// Each text fails the key in a different way: empty, too short, a wrong key of the right length,
// the key missing its last character, and the key with its last character changed followed by
// 100000 levels of nesting.
TEST(MessageText, AWrongKeyIsDroppedBeforeAnythingElseIsRead)
{
    // The rest would be refused as malformed if it were read at all.
    for (std::string text : { std::string(), std::string("short"), std::string("ZZZZZZZZZZZZZZZZZZZZ1 2 \"plugin:path|join\"\n{}"),
             std::string(key).substr(0, 19), std::string("0123456789abcdefghiJ") + nested(100000) }) {
        EXPECT_EQ(parse_message_text(text, key).kind, ParsedCall::Kind::Dropped) << text.substr(0, 40);
    }
}

TEST(MessageText, AGoodCallGivesItsIdsCommandAndUnreadBody)
{
    // The ids are the two numbers after the key, the command is a JSON string whose escape decodes
    // to join, and the body after the newline is kept as unparsed text.
    auto call = parse_message_text(std::string(key) + "7 8 \"plugin:path|jo\\u0069n\"\n{\"paths\":[\"a\",\"b\"]}", key);
    ASSERT_EQ(call.kind, ParsedCall::Kind::Call);
    EXPECT_EQ(call.request.callback, 7u);
    EXPECT_EQ(call.request.error, 8u);
    EXPECT_EQ(call.request.command, "plugin:path|join");
    EXPECT_EQ(call.request.invoke_key, key);
    EXPECT_EQ(call.request.body, R"({"paths":["a","b"]})");
}

TEST(MessageText, AGoodKeyWithAMalformedRestIsRefusedWithATextToTheErrorId)
{
    struct Case {
        std::string rest;
        bool has_ids;
        char const* refusal;
    };
    std::string const malformed = "malformed call: a message holds the callback ids, the command key and the arguments";
    // Cases: an unquoted command, no newline before the body, an invalid command string, a command
    // nested 100000 levels deep, a second id that is not a number, and an oversize body, the only
    // one with its own refusal text; has_ids tells whether the error id was read, so whether the
    // refusal can be answered.
    for (auto const& [rest, has_ids, refusal] : std::vector<Case> {
             { "7 8 plugin:path|join\n{}", true, nullptr },
             { "7 8 \"plugin:path|join\"", true, nullptr },
             { "7 8 \"\\ud800\"\n{}", true, nullptr },
             { "7 8 " + nested(100000, "\"a\"") + "\n{}", true, nullptr },
             { "7 x \"plugin:path|join\"\n{}", false, nullptr },
             { "7 8 \"plugin:fs|exists\"\n{\"path\":\"" + std::string(max_call_body_size, 'a') + "\"}", true, "the call is larger than 4 MiB and was not read" },
         }) {
        auto call = parse_message_text(std::string(key) + rest, key);
        EXPECT_EQ(call.kind, ParsedCall::Kind::Refused) << rest.substr(0, 40);
        EXPECT_EQ(call.has_ids, has_ids) << rest.substr(0, 40);
        EXPECT_EQ(call.refusal, refusal ? refusal : malformed) << rest.substr(0, 40);
        if (has_ids) {
            EXPECT_EQ(call.request.error, 8u);
        }
    }
}

struct IpcCase {
    char const* label;
    std::map<std::string, std::string> headers;
    std::string body;
    ParsedCall::Kind kind;
    char const* refusal;
};

// Default headers give callback 7 and error 8; a null key or origin leaves that header out.
std::map<std::string, std::string> headers(char const* invoke_key, char const* origin = "quill://localhost")
{
    std::map<std::string, std::string> all { { "Quill-Callback", "7" }, { "Quill-Error", "8" } };
    if (invoke_key)
        all["Quill-Invoke-Key"] = invoke_key;
    if (origin)
        all["Origin"] = origin;
    return all;
}

class IpcRequest : public ::testing::TestWithParam<IpcCase> { };

TEST_P(IpcRequest, KeyThenOriginThenSizeDecide)
{
    auto const& param = GetParam();
    auto lookup = [&](char const* name) -> char const* {
        auto it = param.headers.find(name);
        return it == param.headers.end() ? nullptr : it->second.c_str();
    };
    // The command arrives percent-encoded in the path, %3A for the colon and %7C for the bar.
    auto call = parse_ipc_request("/plugin%3Afs%7Cexists", lookup, param.body, key);
    EXPECT_EQ(call.kind, param.kind);
    EXPECT_EQ(call.refusal, param.refusal ? param.refusal : "");
    if (param.kind == ParsedCall::Kind::Call) {
        EXPECT_EQ(call.request.command, "plugin:fs|exists");
        EXPECT_EQ(call.request.callback, 7u);
        EXPECT_EQ(call.request.error, 8u);
        EXPECT_EQ(call.request.body, param.body);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, IpcRequest,
    ::testing::Values(
        IpcCase { "good", headers(key), R"({"path":"/a"})", ParsedCall::Kind::Call, nullptr },
        IpcCase { "no_key", headers(nullptr), R"({"path":"/a"})", ParsedCall::Kind::Dropped, nullptr },
        IpcCase { "wrong_key", headers("ZZZZZZZZZZZZZZZZZZZZ"), R"({"path":"/a"})", ParsedCall::Kind::Dropped, nullptr },
        IpcCase { "key_prefix", headers("0123456789"), R"({"path":"/a"})", ParsedCall::Kind::Dropped, nullptr },
        IpcCase { "wrong_key_huge_body", headers("ZZZZZZZZZZZZZZZZZZZZ"), std::string(max_call_body_size + 1, '['), ParsedCall::Kind::Dropped, nullptr },
        IpcCase { "foreign_origin", headers(key, "http://127.0.0.1:8000"), "{}", ParsedCall::Kind::Refused, "calls are taken only from quill://localhost" },
        IpcCase { "opaque_origin", headers(key, "null"), "{}", ParsedCall::Kind::Refused, "calls are taken only from quill://localhost" },
        IpcCase { "no_origin", headers(key, nullptr), "{}", ParsedCall::Kind::Refused, "calls are taken only from quill://localhost" },
        IpcCase { "oversize", headers(key), std::string(max_call_body_size + 1, ' '), ParsedCall::Kind::Refused, "the call is larger than 4 MiB and was not read" }),
    [](auto const& info) { return std::string(info.param.label); });

TEST(DroppedCalls, StandardErrorGetsAFewLinesASecondAndThenTheCountLeftOut)
{
    auto now = std::chrono::steady_clock::now();
    // A fixed clock keeps all 50 reports within one rate window however slowly the test runs.
    dropped_call_log().set_clock([&now] { return now; });
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 50; ++i)
        report_dropped_call("carried a wrong invoke key");
    auto burst = ::testing::internal::GetCapturedStderr();
    EXPECT_LE(std::count(burst.begin(), burst.end(), '\n'), 5) << burst;
    EXPECT_GE(std::count(burst.begin(), burst.end(), '\n'), 1) << burst;

    // Past one second, the next report prints a line that counts the reports left out of the
    // burst: with 5 lines shown, "(and 45 more not shown)".
    now += std::chrono::milliseconds(1100);
    ::testing::internal::CaptureStderr();
    report_dropped_call("carried a wrong invoke key");
    auto later = ::testing::internal::GetCapturedStderr();
    // The real clock goes back before now leaves scope, since the lambda holds a reference to it
    // and the log outlives this test.
    dropped_call_log().set_clock(std::chrono::steady_clock::now);
    auto shown = std::count(burst.begin(), burst.end(), '\n');
    EXPECT_NE(later.find("(and " + std::to_string(50 - shown) + " more not shown)"), std::string::npos) << later;
}

} // namespace

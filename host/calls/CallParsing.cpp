/*
 * Reads what the page sends. parse_ipc_request handles a POST with its headers, parse_message_text
 * handles a script message, and parse_arguments reads a call's body. Each checks the invoke key
 * with same_secret first, so a call without it is dropped unanswered; size and shape are checked
 * next, and failures become refusals carrying text. JSON goes through DepthLimitedBuilder, which
 * wraps nlohmann's DOM builder. It counts nesting, stops the SAX parse past max_argument_depth,
 * and remembers the top-level member it was inside.
 */
#include "CallParsing.h"

#include "platform/AppOrigin.h"
#include "platform/GRefPtr.h"
#include "platform/SameSecret.h"

#include <charconv>
#include <glib.h>
#include <optional>

namespace quill::shell {

namespace {

using nlohmann::json;

std::optional<std::uint32_t> parse_u32(std::string_view text)
{
    std::uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Rejects empty text, any non-digit or trailing character, and overflow: "12a" and
    // "4294967296" both give nothing.
    if (text.empty() || error != std::errc {} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A default ParsedCall is of kind Dropped.
ParsedCall dropped()
{
    return {};
}

ParsedCall refused(std::string text)
{
    ParsedCall call;
    call.kind = ParsedCall::Kind::Refused;
    call.refusal = std::move(text);
    return call;
}

// Builds the value with nlohmann's own DOM builder and stops the parse at the first level too deep,
// remembering which top-level member it was in.
class DepthLimitedBuilder {
public:
    // false turns off the DOM builder's exceptions, so errors come back through parse_error and
    // the return values.
    explicit DepthLimitedBuilder(json& result)
        : m_builder(result, false)
    {
    }

    bool null() { return m_builder.null(); }
    bool boolean(bool v) { return m_builder.boolean(v); }
    bool number_integer(json::number_integer_t v) { return m_builder.number_integer(v); }
    bool number_unsigned(json::number_unsigned_t v) { return m_builder.number_unsigned(v); }
    bool number_float(json::number_float_t v, json::string_t const& text) { return m_builder.number_float(v, text); }
    bool string(json::string_t& v) { return m_builder.string(v); }
    bool binary(json::binary_t& v) { return m_builder.binary(v); }
    // Depth is raised before the builder opens the container; returning false ends sax_parse at
    // once.
    bool start_object(std::size_t size) { return open() && m_builder.start_object(size); }
    bool end_object() { return close() && m_builder.end_object(); }
    bool start_array(std::size_t size) { return open() && m_builder.start_array(size); }
    bool end_array() { return close() && m_builder.end_array(); }
    bool key(json::string_t& name)
    {
        // Depth 1 is inside the arguments object, so this keeps the name of the last top-level
        // argument seen. For {"a":[[...]]} nested past 64, member() is "a".
        if (m_depth == 1)
            m_member = name;
        return m_builder.key(name);
    }
    bool parse_error(std::size_t position, std::string const& token, nlohmann::detail::exception const& error)
    {
        // Recorded separately because the builder's own return value alone does not tell a syntax
        // error from a depth stop.
        m_syntax_error = true;
        return m_builder.parse_error(position, token, error);
    }

    bool too_deep() const { return m_too_deep; }
    bool syntax_error() const { return m_syntax_error; }
    std::string const& member() const { return m_member; }

private:
    bool open()
    {
        if (++m_depth > max_argument_depth) {
            m_too_deep = true;
            return false;
        }
        return true;
    }
    bool close()
    {
        --m_depth;
        return true;
    }

    nlohmann::detail::json_sax_dom_parser<json> m_builder;
    std::size_t m_depth { 0 };
    std::string m_member;
    bool m_too_deep { false };
    bool m_syntax_error { false };
};

} // namespace

std::string oversize_body_text()
{
    // With 4 MiB as the limit, this reads "larger than 4 MiB".
    return "the call is larger than " + std::to_string(max_call_body_size / (1024 * 1024)) + " MiB and was not read";
}

ParsedCall parse_ipc_request(std::string_view path, HeaderLookup const& header, std::string body, std::string_view invoke_key)
{
    char const* key = header("Quill-Invoke-Key");
    // A missing or different key ends the call before the origin, size or body is looked at.
    if (!key || !same_secret(key, invoke_key))
        return dropped();
    // A frame of another origin that holds the key still never reaches a command.
    char const* origin = header("Origin");
    if (!origin || !is_app_origin(origin))
        return refused(std::string("calls are taken only from ") + app_origin);
    // The size is checked only after the key and origin pass.
    if (body.size() > max_call_body_size)
        return refused(oversize_body_text());

    if (path.starts_with('/'))
        path.remove_prefix(1);
    // The leading slash is removed, then the path is percent-decoded: "/plugin%3Afs%7Cexists"
    // becomes "plugin:fs|exists". A malformed escape gives null, which is refused below.
    GCharPtr command(g_uri_unescape_string(std::string(path).c_str(), nullptr));
    char const* callback_text = header("Quill-Callback");
    char const* error_text = header("Quill-Error");
    auto callback = parse_u32(callback_text ? callback_text : "");
    auto error = parse_u32(error_text ? error_text : "");
    if (!command || !callback || !error)
        return refused("malformed call: the command key and the Quill-Callback and Quill-Error headers are required");

    ParsedCall call;
    call.kind = ParsedCall::Kind::Call;
    call.has_ids = true;
    call.request.command = command.get();
    // The header's key is kept; it already compared equal to this run's key.
    call.request.invoke_key = key;
    call.request.callback = *callback;
    call.request.error = *error;
    call.request.body = std::move(body);
    return call;
}

ParsedCall parse_message_text(std::string_view text, std::string_view invoke_key)
{
    // The key is the first 20 characters; a shorter text is dropped.
    if (text.size() < invoke_key_size || !same_secret(text.substr(0, invoke_key_size), invoke_key))
        return dropped();
    auto rest = text.substr(invoke_key_size);
    auto line_end = rest.find('\n');
    auto header = rest.substr(0, line_end);
    auto first_space = header.find(' ');
    // The first line is "<callback> <error> <key>". For "7 8 \"plugin:path|join\"" the ids are 7
    // and 8, and the key text starts after the second space. With fewer than two spaces the ids
    // stay unread.
    auto second_space = first_space == std::string_view::npos ? first_space : header.find(' ', first_space + 1);
    std::optional<std::uint32_t> callback, error;
    if (second_space != std::string_view::npos) {
        callback = parse_u32(header.substr(0, first_space));
        error = parse_u32(header.substr(first_space + 1, second_space - first_space - 1));
    }
    ParsedCall call;
    if (callback && error) {
        call.has_ids = true;
        call.request.callback = *callback;
        call.request.error = *error;
    }
    // The ids are read before the size check so the oversize refusal can reach the error callback.
    // The size counts the whole text, key and header included.
    if (text.size() > max_call_body_size) {
        call.kind = ParsedCall::Kind::Refused;
        call.refusal = oversize_body_text();
        return call;
    }
    std::optional<std::string> command;
    // A call without a newline has no body and gets no command, so it is refused.
    if (call.has_ids && line_end != std::string_view::npos) {
        // The command key is one JSON string: any text the page has, on one line.
        json value;
        DepthLimitedBuilder builder(value);
        auto key_text = header.substr(second_space + 1);
        // sax_parse is strict by default, so text after the JSON string fails; a number or object
        // in its place is refused by the is_string test.
        if (json::sax_parse(key_text.begin(), key_text.end(), &builder) && value.is_string())
            command = value.get<std::string>();
    }
    if (!command) {
        // The refusal keeps any ids read above, so it can still be answered.
        call.kind = ParsedCall::Kind::Refused;
        call.refusal = "malformed call: a message holds the callback ids, the command key and the arguments";
        return call;
    }
    call.kind = ParsedCall::Kind::Call;
    call.request.command = std::move(*command);
    call.request.invoke_key = std::string(invoke_key);
    // Everything after the first newline is the body; it may be empty, which parse_arguments reads
    // as {}.
    call.request.body = std::string(rest.substr(line_end + 1));
    return call;
}

Result<json> parse_arguments(std::string_view body, std::string_view command)
{
    if (body.empty())
        return json::object();
    if (body.size() > max_call_body_size)
        return make_error(oversize_body_text());
    json value;
    DepthLimitedBuilder builder(value);
    bool parsed = json::sax_parse(body.begin(), body.end(), &builder);
    // Checked before the syntax test, since a depth stop also makes the parse fail and the error
    // should name the argument.
    if (builder.too_deep()) {
        return make_error("invalid args `" + builder.member() + "` for command `" + std::string(command) + "`: nested more than "
            + std::to_string(max_argument_depth) + " levels deep");
    }
    // A valid value that is not an object, such as [1] or 3, is refused too.
    if (!parsed || builder.syntax_error() || !value.is_object())
        return make_error("invalid args for command `" + std::string(command) + "`: the arguments must be one JSON object");
    return value;
}

} // namespace quill::shell

/*
 * Reads and checks a page call's arguments for a command handler. Each reader looks up one key in
 * the args object, checks its JSON type and turns a failure into an Error through invalid_arg,
 * whose text names the command, the argument and the reason. type_name and invalid_type build the
 * "invalid type: …, expected …" part of those texts. channel_id_of checks the "__CHANNEL__:<id>"
 * form that channel_arg needs before it asks make_channel for a host channel.
 */
#include "Invocation.h"

#include <charconv>
#include <limits>

namespace quill::shell {

// The digits must fill the rest of the text exactly. "__CHANNEL__:7" gives 7, while
// "__CHANNEL__:", "__CHANNEL__:7x", "__CHANNEL__:-1" and "__CHANNEL__:4294967296" (past the u32
// range, so from_chars reports an error) give nothing.
std::optional<std::uint32_t> channel_id_of(std::string_view reference)
{
    if (!reference.starts_with(channel_prefix))
        return std::nullopt;
    auto digits = reference.substr(channel_prefix.size());
    std::uint32_t id = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return id;
}

namespace {

// Scalars are shown with their JSON text so the message quotes the bad value: the string abc
// becomes string "abc" with its quotes, and 3.5 becomes floating point `3.5`. Arrays and objects
// are only named.
std::string type_name(nlohmann::json const& value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::null:
        return "null";
    case nlohmann::json::value_t::boolean:
        return "boolean `" + value.dump() + "`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
        return "integer `" + value.dump() + "`";
    case nlohmann::json::value_t::number_float:
        return "floating point `" + value.dump() + "`";
    case nlohmann::json::value_t::string:
        return "string " + value.dump();
    case nlohmann::json::value_t::array:
        return "sequence";
    case nlohmann::json::value_t::object:
        return "map";
    default:
        return "value";
    }
}

std::string invalid_type(nlohmann::json const& value, std::string_view expected)
{
    return "invalid type: " + type_name(value) + ", expected " + std::string(expected);
}

} // namespace

Error Invocation::invalid_arg(std::string_view name, std::string_view reason) const
{
    // For argument path of command exists with no such key, this reads: invalid args `path` for
    // command `exists`: missing required key path.
    return make_error("invalid args `" + std::string(name) + "` for command `" + command + "`: " + std::string(reason));
}

std::optional<nlohmann::json> Invocation::optional_arg(std::string_view name) const
{
    // A key that is present but null counts as absent, and so does every key when args isn't an
    // object.
    if (!args.is_object())
        return std::nullopt;
    auto it = args.find(name);
    if (it == args.end() || it->is_null())
        return std::nullopt;
    return *it;
}

Result<std::string> Invocation::string_arg(std::string_view name) const
{
    // contains is checked first because operator[] on a const json must only be used with a key
    // that exists.
    if (!args.is_object() || !args.contains(name))
        return invalid_arg(name, "missing required key " + std::string(name));
    auto const& value = args[std::string(name)];
    if (!value.is_string())
        return invalid_arg(name, invalid_type(value, "a string"));
    return value.get<std::string>();
}

Result<std::vector<std::string>> Invocation::string_list_arg(std::string_view name) const
{
    if (!args.is_object() || !args.contains(name))
        return invalid_arg(name, "missing required key " + std::string(name));
    auto const& value = args[std::string(name)];
    if (!value.is_array())
        return invalid_arg(name, invalid_type(value, "a sequence"));
    std::vector<std::string> list;
    list.reserve(value.size());
    // One item of another type fails the whole list, and the message names that item's type. An
    // empty array gives an empty list.
    for (auto const& item : value) {
        if (!item.is_string())
            return invalid_arg(name, invalid_type(item, "a string"));
        list.push_back(item.get<std::string>());
    }
    return list;
}

Result<nlohmann::json> Invocation::object_arg(std::string_view name) const
{
    if (!args.is_object() || !args.contains(name))
        return invalid_arg(name, "missing required key " + std::string(name));
    auto const& value = args[std::string(name)];
    if (!value.is_object())
        return invalid_arg(name, invalid_type(value, "a map"));
    return value;
}

Result<std::uint32_t> Invocation::u32_arg(std::string_view name) const
{
    if (!args.is_object() || !args.contains(name))
        return invalid_arg(name, "missing required key " + std::string(name));
    auto const& value = args[std::string(name)];
    if (value.is_number_integer()) {
        // Both signed and unsigned JSON integers land here.
        if (value.is_number_unsigned() || value.get<std::int64_t>() >= 0) {
            auto number = value.get<std::uint64_t>();
            if (number <= std::numeric_limits<std::uint32_t>::max())
                return static_cast<std::uint32_t>(number);
        }
        // -1 is signed and negative, and 4294967296 is above the u32 maximum, so both end here,
        // e.g. as invalid value: integer `-1`, expected u32.
        return invalid_arg(name, "invalid value: integer `" + value.dump() + "`, expected u32");
    }
    if (value.is_number_float()) {
        // JavaScript has one number type; a whole float is still a fine id.
        double number = value.get<double>();
        // The round trip through uint32_t admits only whole numbers in range. 3.0 gives 3, while
        // 3.5 falls through to invalid type: floating point `3.5`, expected u32.
        if (number >= 0 && number <= std::numeric_limits<std::uint32_t>::max() && number == static_cast<double>(static_cast<std::uint32_t>(number)))
            return static_cast<std::uint32_t>(number);
    }
    return invalid_arg(name, invalid_type(value, "u32"));
}

Result<std::shared_ptr<Channel>> Invocation::channel_arg(std::string_view name) const
{
    // The checks run in order, so each failure has its own message: not a string, then no channel
    // prefix, then bad digits, then no make_channel, then make_channel's own error. make_channel
    // is handed the whole reference, not the parsed id.
    auto reference = QUILL_TRY(string_arg(name));
    if (!std::string_view(reference).starts_with(channel_prefix))
        return invalid_arg(name, "invalid channel string");
    if (!channel_id_of(reference))
        return invalid_arg(name, "invalid channel ID");
    if (!make_channel)
        return invalid_arg(name, "channels are not available for this call");
    auto channel = make_channel(reference);
    if (channel.is_error())
        return invalid_arg(name, channel.error().message);
    return channel.release_value();
}

} // namespace quill::shell

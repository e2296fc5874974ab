/*
 * Turns a folder of JSON capability files into C++ source that rebuilds a CapabilitySet at run
 * time. generate_capability_source loads the permission catalogue, then reads every other *.json
 * file in sorted order, expanding each grant through Catalogue::expand into command keys tied to
 * that file's window and web view patterns. Grants carrying allow or deny values get scope ids
 * counted from 1 across all files, and global_scopes merge per plug-in. The collected maps are
 * then written out, with json_expression turning each scope value into an expression that rebuilds
 * it. Any malformed input throws std::runtime_error, so the first bad file stops generation.
 */
#include "CapabilityGenerator.h"
#include "JsonFile.h"
#include "SourceWriter.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace quill::tools {

namespace {

using nlohmann::json;

// Messages start with the file path, so the user can see which file to edit.
[[noreturn]] void fail(std::filesystem::path const& file, std::string const& message)
{
    throw std::runtime_error(file.string() + ": " + message);
}

// Converts read_json's error result into an exception, so callers use the value directly.
json json_of(std::filesystem::path const& file)
{
    auto value = read_json(file);
    if (value.is_error())
        throw std::runtime_error(value.error().message);
    return value.release_value();
}

// A non-list, or any item that is not a text, fails with the same message; `what` names the field.
// An empty list gives an empty vector.
std::vector<std::string> string_list(json const& value, std::filesystem::path const& file, char const* what)
{
    if (!value.is_array())
        fail(file, std::string(what) + " must be a list of texts");
    std::vector<std::string> list;
    for (auto const& item : value) {
        if (!item.is_string())
            fail(file, std::string(what) + " must be a list of texts");
        list.push_back(item.get<std::string>());
    }
    return list;
}

// `permissions` maps identifiers to entries that may list `commands` and `includes` of other
// identifiers.
struct Catalogue {
    std::filesystem::path file;
    json permissions;

    // The command keys that a permission identifier stands for, sets expanded in order.
    void expand(std::string const& identifier, std::vector<std::string>& keys, std::set<std::string>& visiting) const
    {
        auto it = permissions.find(identifier);
        if (it == permissions.end())
            fail(file, "unknown permission `" + identifier + "`");
        // `visiting` holds only the identifiers on the current expansion path and is erased on
        // return. A cycle fails, but two siblings including the same set expand it twice; the
        // caller then rejects the repeated keys as a double grant.
        if (!visiting.insert(identifier).second)
            fail(file, "permission `" + identifier + "` includes itself");
        if (it->contains("commands")) {
            for (auto const& key : string_list(it->at("commands"), file, "commands"))
                keys.push_back(key);
        }
        if (it->contains("includes")) {
            for (auto const& included : string_list(it->at("includes"), file, "includes"))
                expand(included, keys, visiting);
        }
        visiting.erase(identifier);
    }
};

// One grant of a key from one capability file: its optional scope id plus that file's window and
// web view patterns.
struct ResolvedGrant {
    std::optional<std::uint64_t> scope_id;
    std::vector<std::string> windows;
    std::vector<std::string> webviews;
};

struct ResolvedScope {
    std::vector<json> allow;
    std::vector<json> deny;
};

// Recursive: arrays and objects become immediately invoked lambdas built element by element, so
// values nest to any depth. Example: [1] gives "[] { auto list = nlohmann::json::array();
// list.push_back(nlohmann::json(std::uint64_t(1ull))); return list; }()", because nlohmann parses
// non-negative integers as unsigned.
std::string json_expression(json const& value)
{
    switch (value.type()) {
    case json::value_t::null:
        return "nlohmann::json(nullptr)";
    case json::value_t::boolean:
        return value.get<bool>() ? "nlohmann::json(true)" : "nlohmann::json(false)";
    case json::value_t::number_unsigned:
        return "nlohmann::json(std::uint64_t(" + value.dump() + "ull))";
    case json::value_t::number_integer:
        return "nlohmann::json(std::int64_t(" + value.dump() + "ll))";
    case json::value_t::number_float:
        return "nlohmann::json(" + value.dump() + ")";
    case json::value_t::string:
        return "nlohmann::json(std::string(" + cpp_string_literal(value.get<std::string>()) + "))";
    case json::value_t::array: {
        std::string out = "[] { auto list = nlohmann::json::array(); ";
        for (auto const& item : value)
            out += "list.push_back(" + json_expression(item) + "); ";
        return out + "return list; }()";
    }
    case json::value_t::object: {
        std::string out = "[] { auto object = nlohmann::json::object(); ";
        for (auto const& [key, item] : value.items())
            out += "object[" + cpp_string_literal(key) + "] = " + json_expression(item) + "; ";
        return out + "return object; }()";
    }
    // Any other type, such as binary, has no expression here and stops generation.
    default:
        throw std::runtime_error("a scope value of an unsupported type");
    }
}

// Example: {"main", "x"} gives `{ "main", "x" }`, and an empty list gives `{}`. These become the
// initializer_list arguments of the generated grant().
std::string pattern_list(std::vector<std::string> const& patterns)
{
    std::string out = "{";
    for (std::size_t i = 0; i < patterns.size(); ++i)
        out += (i ? ", " : " ") + cpp_string_literal(patterns[i]);
    return out + (patterns.empty() ? "}" : " }");
}

// A missing key means no values; a key that is present but not a list throws.
std::vector<json> scope_values(json const& holder, char const* key, std::filesystem::path const& file)
{
    if (!holder.contains(key))
        return {};
    if (!holder.at(key).is_array())
        fail(file, std::string("`") + key + "` must be a list");
    return std::vector<json>(holder.at(key).begin(), holder.at(key).end());
}

} // namespace

std::string generate_capability_source(std::filesystem::path const& capabilities_dir)
{
    Catalogue catalogue;
    catalogue.file = capabilities_dir / "permissions.json";
    auto catalogue_json = json_of(catalogue.file);
    if (!catalogue_json.contains("permissions") || !catalogue_json.at("permissions").is_object())
        fail(catalogue.file, "needs an object `permissions`");
    catalogue.permissions = catalogue_json.at("permissions");

    std::vector<std::filesystem::path> files;
    // Directory order is unspecified, so sorting keeps scope ids and the output the same from
    // build to build.
    for (auto const& entry : std::filesystem::directory_iterator(capabilities_dir)) {
        if (entry.path().extension() == ".json" && entry.path().filename() != "permissions.json")
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    if (files.empty())
        throw std::runtime_error(capabilities_dir.string() + ": holds no capability file");

    // std::map keeps keys, ids and plug-in names sorted in the emitted source.
    std::map<std::string, std::vector<ResolvedGrant>> allowed;
    std::map<std::uint64_t, ResolvedScope> command_scopes;
    std::map<std::string, ResolvedScope> global_scopes;
    // Shared across all files. Example: the first scoped grant in the first file gets 1, and the
    // next scoped grant in any file gets 2.
    std::uint64_t next_scope_id = 1;

    for (auto const& file : files) {
        auto capability = json_of(file);
        if (!capability.is_object())
            fail(file, "must hold an object");
        auto windows = capability.contains("windows") ? string_list(capability.at("windows"), file, "windows") : std::vector<std::string> {};
        auto webviews = capability.contains("webviews") ? string_list(capability.at("webviews"), file, "webviews") : std::vector<std::string> {};
        // A capability must name at least one window or web view pattern.
        if (windows.empty() && webviews.empty())
            fail(file, "grants to no window and no web view");
        if (!capability.contains("grants") || !capability.at("grants").is_array())
            fail(file, "needs a list `grants`");

        std::set<std::string> granted_here;
        for (auto const& item : capability.at("grants")) {
            std::string name;
            std::optional<std::uint64_t> scope_id;
            if (item.is_string()) {
                name = item.get<std::string>();
            } else if (item.is_object()) {
                // When an object has both fields, `permission` wins over `command`.
                auto it = item.contains("permission") ? item.find("permission") : item.find("command");
                if (it == item.end() || !it->is_string())
                    fail(file, "a grant object needs a text `permission` or `command`");
                name = it->get<std::string>();
                auto allow = scope_values(item, "allow", file);
                auto deny = scope_values(item, "deny", file);
                // Empty or missing allow and deny lists leave the grant unscoped.
                if (!allow.empty() || !deny.empty()) {
                    scope_id = next_scope_id++;
                    command_scopes[*scope_id] = { std::move(allow), std::move(deny) };
                }
            } else {
                fail(file, "a grant must be a text or an object");
            }

            std::vector<std::string> keys;
            // Names beginning with "plugin:" are taken as command keys as they stand, with no
            // catalogue lookup.
            if (name.starts_with("plugin:")) {
                keys.push_back(name);
            } else {
                std::set<std::string> visiting;
                catalogue.expand(name, keys, visiting);
            }
            for (auto const& key : keys) {
                // `granted_here` covers one file only. Different files may grant the same key, and
                // each adds its own grant.
                if (!granted_here.insert(key).second)
                    fail(file, "grants `" + key + "` twice");
                // Every key expanded from one permission set shares the same scope id.
                allowed[key].push_back({ scope_id, windows, webviews });
            }
        }

        if (capability.contains("global_scopes")) {
            auto const& scopes = capability.at("global_scopes");
            if (!scopes.is_object())
                fail(file, "`global_scopes` must be an object keyed by plug-in name");
            for (auto const& [plugin, scope] : scopes.items()) {
                auto& target = global_scopes[plugin];
                // When several files scope the same plug-in, their values are appended in file
                // order.
                for (auto& value : scope_values(scope, "allow", file))
                    target.allow.push_back(std::move(value));
                for (auto& value : scope_values(scope, "deny", file))
                    target.deny.push_back(std::move(value));
            }
        }
    }

    std::ostringstream out;
    out << "// Generated from the capability files; edit those instead.\n"
           "#include \"bridge/CompiledCapabilities.h\"\n\n"
           "namespace quill::bridge {\n\n"
           "namespace {\n\n"
           "Grant grant(std::optional<std::uint64_t> scope_id, std::initializer_list<char const*> windows, std::initializer_list<char const*> webviews)\n"
           "{\n"
           "    Grant grant;\n"
           "    grant.command_scope_id = scope_id;\n"
           "    for (auto const* pattern : windows)\n"
           "        grant.window_labels.push_back(GlobPattern::compile(pattern));\n"
           "    for (auto const* pattern : webviews)\n"
           "        grant.webview_labels.push_back(GlobPattern::compile(pattern));\n"
           "    return grant;\n"
           "}\n\n"
           "} // namespace\n\n"
           "CapabilitySet compiled_capability_set()\n"
           "{\n"
           "    CapabilitySet set;\n"
           "    set.application_manifest = false;\n";
    // Keys come out sorted; each key's grants follow file order.
    for (auto const& [key, grants] : allowed) {
        for (auto const& resolved : grants) {
            out << "    set.allowed[" << cpp_string_literal(key) << "].push_back(grant("
                << (resolved.scope_id ? "std::uint64_t(" + std::to_string(*resolved.scope_id) + ")" : std::string("std::nullopt")) << ", "
                << pattern_list(resolved.windows) << ", " << pattern_list(resolved.webviews) << "));\n";
        }
    }
    auto emit_scope = [&](std::string const& target, ResolvedScope const& scope) {
        // The bare target statement creates the map entry through operator[] even when both lists
        // are empty.
        out << "    " << target << ";\n";
        for (auto const& value : scope.allow)
            out << "    " << target << ".allow.push_back(" << json_expression(value) << ");\n";
        for (auto const& value : scope.deny)
            out << "    " << target << ".deny.push_back(" << json_expression(value) << ");\n";
    };
    for (auto const& [id, scope] : command_scopes)
        emit_scope("set.command_scopes[" + std::to_string(id) + "]", scope);
    for (auto const& [plugin, scope] : global_scopes)
        emit_scope("set.global_scopes[" + cpp_string_literal(plugin) + "]", scope);
    out << "    return set;\n"
           "}\n\n"
           "} // namespace quill::bridge\n";
    return out.str();
}

} // namespace quill::tools

/*
 * Decides which capability grants let a command key run for a given window, web view and call
 * origin. It also converts scopes into the values a plug-in reads, caching each conversion by
 * scope and entry type. Each of the three lookups holds m_mutex for its whole run, guarding the
 * set and both caches.
 */
#include "Authority.h"

namespace quill::bridge {

bool Grant::applies_to(std::string_view window_label, std::string_view webview_label, CallOrigin const& origin) const
{
    // The call's origin kind must match first; remote calls also need a remote URL pattern that
    // matches the call's URL.
    if (context != origin.kind)
        return false;
    if (context == CallOrigin::Kind::Remote && !(remote_url && remote_url->matches(origin.url)))
        return false;
    for (auto const& pattern : webview_labels) {
        if (pattern.matches(webview_label))
            return true;
    }
    for (auto const& pattern : window_labels) {
        if (pattern.matches(window_label))
            return true;
    }
    // With no web view or window label pattern matching, including when both lists are empty, the
    // grant doesn't apply.
    return false;
}

Authority::Authority(CapabilitySet set)
    : m_set(std::move(set))
{
}

std::optional<std::vector<Grant const*>> Authority::resolve_access(std::string_view key, std::string_view window_label,
    std::string_view webview_label, CallOrigin const& origin) const
{
    std::lock_guard lock(m_mutex);

    // Denials are checked first: one applying denied grant refuses the key even if allowed grants
    // apply.
    if (auto denied = m_set.denied.find(key); denied != m_set.denied.end()) {
        for (auto const& grant : denied->second) {
            if (grant.applies_to(window_label, webview_label, origin))
                return std::nullopt;
        }
    }

    auto allowed = m_set.allowed.find(key);
    if (allowed == m_set.allowed.end())
        return std::nullopt;
    std::vector<Grant const*> kept;
    for (auto const& grant : allowed->second) {
        if (grant.applies_to(window_label, webview_label, origin))
            kept.push_back(&grant);
    }
    // A key with grants, none of which apply, is refused the same way as an unknown key.
    if (kept.empty())
        return std::nullopt;
    // The pointers refer into m_set, which these methods never change.
    return kept;
}

namespace {

Error scope_error(std::string const& reason)
{
    return make_error("error deserializing scope: " + reason);
}

} // namespace

Result<std::vector<std::shared_ptr<void const>>> Authority::command_scopes(std::vector<std::uint64_t> const& scope_ids,
    std::type_index entry_type, Converter const& convert)
{
    std::lock_guard lock(m_mutex);
    std::vector<std::shared_ptr<void const>> parts;
    parts.reserve(scope_ids.size());
    for (auto id : scope_ids) {
        // The same scope is converted once per entry type; later calls reuse the cached value.
        auto cache_key = std::make_pair(id, entry_type);
        if (auto kept = m_command_conversions.find(cache_key); kept != m_command_conversions.end()) {
            parts.push_back(kept->second);
            continue;
        }
        auto scope = m_set.command_scopes.find(id);
        // An unknown id fails the whole call, and conversions made earlier in the loop stay
        // cached.
        if (scope == m_set.command_scopes.end())
            return scope_error("no command scope " + std::to_string(id));
        auto converted = convert(scope->second.allow, scope->second.deny);
        if (converted.is_error())
            return scope_error(converted.error().message);
        m_command_conversions.emplace(cache_key, converted.value());
        parts.push_back(converted.release_value());
    }
    return parts;
}

Result<std::shared_ptr<void const>> Authority::global_scope(std::string const& plugin, std::type_index entry_type, Converter const& convert)
{
    std::lock_guard lock(m_mutex);
    auto scope = m_set.global_scopes.find(plugin);
    // A plug-in without a global scope gets an empty pointer, not an error, and nothing is cached.
    if (scope == m_set.global_scopes.end())
        return std::shared_ptr<void const>();
    auto cache_key = std::make_pair(plugin, entry_type);
    if (auto kept = m_global_conversions.find(cache_key); kept != m_global_conversions.end())
        return kept->second;
    auto converted = convert(scope->second.allow, scope->second.deny);
    if (converted.is_error())
        return scope_error(converted.error().message);
    m_global_conversions.emplace(cache_key, converted.value());
    return converted.release_value();
}

} // namespace quill::bridge

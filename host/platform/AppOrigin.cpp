/*
 * Works out which origins count as the app's own pages and answers origin checks against them.
 * page_origins_for builds the set from the build kind and, in a development build, the development
 * URL. use_page_origins stores that set in one process-wide value, which page_origins,
 * is_app_origin and is_app_origin_uri read. Until a set is stored, that value holds app_origin
 * alone. user_script_patterns turns a set into allow-list patterns that name no port.
 */
#include "AppOrigin.h"

#include "platform/GUniquePtr.h"

#include <cstring>

namespace quill::shell {

namespace {

PageOrigins& current()
{
    static PageOrigins origins { app_origin, { app_origin } };
    return origins;
}

} // namespace

Result<PageOrigins> page_origins_for(BuildKind kind, GUri* dev_url)
{
    PageOrigins origins { app_origin, { app_origin } };
    if (kind == BuildKind::Shipped)
        return origins;
    char const* scheme = dev_url ? g_uri_get_scheme(dev_url) : nullptr;
    char const* host = dev_url ? g_uri_get_host(dev_url) : nullptr;
    GCharPtr shown(dev_url ? g_uri_to_string(dev_url) : nullptr);
    if (!scheme || (g_strcmp0(scheme, "http") != 0 && g_strcmp0(scheme, "https") != 0) || !host || !*host)
        return make_error(std::string("the development URL is not an http or https address: ") + (shown ? shown.get() : "(none)"));
    // Written as the web view writes an origin: host in lower case, an IPv6 address in brackets,
    // no default port.
    GCharPtr lower(g_ascii_strdown(host, -1));
    std::string origin = std::string(scheme) + "://" + (std::strchr(host, ':') ? "[" + std::string(lower.get()) + "]" : std::string(lower.get()));
    int port = g_uri_get_port(dev_url);
    int default_port = g_strcmp0(scheme, "https") == 0 ? 443 : 80;
    if (port != -1 && port != default_port)
        origin += ":" + std::to_string(port);
    origins.start = origin;
    origins.trusted.push_back(origin);
    return origins;
}

Result<void> use_page_origins(GUri* dev_url)
{
    current() = QUILL_TRY(page_origins_for(this_build_kind, dev_url));
    return {};
}

PageOrigins const& page_origins()
{
    return current();
}

std::vector<std::string> user_script_patterns(PageOrigins const& origins)
{
    std::vector<std::string> patterns;
    for (std::string_view origin : origins.trusted) {
        auto host_start = origin.find("://") + 3;
        // The port follows the last ':' after the host (an IPv6 address ends with ']').
        auto colon = origin.rfind(':');
        if (colon != std::string_view::npos && colon >= host_start && origin.find(']', colon) == std::string_view::npos)
            origin = origin.substr(0, colon);
        patterns.push_back(std::string(origin) + "/*");
    }
    return patterns;
}

bool is_app_origin(std::string_view origin)
{
    for (auto const& trusted : current().trusted) {
        if (origin == trusted)
            return true;
    }
    return false;
}

bool is_app_origin_uri(char const* uri)
{
    if (!uri)
        return false;
    std::string_view text(uri);
    for (std::string_view origin : current().trusted) {
        if (text.starts_with(origin) && (text.size() == origin.size() || text[origin.size()] == '/'))
            return true;
    }
    return false;
}

} // namespace quill::shell

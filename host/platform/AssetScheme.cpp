/*
 * Serves the embedded asset set to the web view under the app scheme. register_asset_scheme marks
 * the scheme secure and CORS-enabled and sends its requests to serve_asset, with the provider as
 * user data. serve_asset turns away addresses outside the trusted origins and unescapes the path.
 * It then tries the keys from asset_key_candidates in order and answers the first that decodes,
 * with a 200 status and a type from asset_content_type.
 */
#include "AssetScheme.h"

#include "AppOrigin.h"
#include "AssetProvider.h"
#include "GRefPtr.h"
#include "SchemeReplies.h"

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

namespace quill::shell {

namespace {

void serve_asset(WebKitURISchemeRequest* request, gpointer data)
{
    auto const* assets = static_cast<AssetProvider const*>(data);
    // The whole address is checked, so a request under this scheme for any other host gets no
    // asset.
    if (!is_app_origin_uri(webkit_uri_scheme_request_get_uri(request))) {
        finish_with_error(request, G_IO_ERROR_NOT_FOUND, "unknown host");
        return;
    }
    char const* raw_path = webkit_uri_scheme_request_get_path(request);
    // A malformed escape or an escaped NUL makes g_uri_unescape_string return null, which is then
    // answered as not found.
    GCharPtr path(g_uri_unescape_string(raw_path ? raw_path : "", nullptr));
    if (!assets || !path) {
        finish_with_error(request, G_IO_ERROR_NOT_FOUND, "asset not found");
        return;
    }
    for (auto const& key : asset_key_candidates(path.get())) {
        auto content = assets->get_asset(key);
        if (!content)
            continue;
        // The size is read here because the content is moved into the bytes on the next line.
        auto size = content->size();
        auto stream = adopt_gref(g_memory_input_stream_new_from_bytes(bytes_from(std::move(*content)).get()));
        auto response = adopt_gref(webkit_uri_scheme_response_new(stream.get(), gint64(size)));
        webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
        std::string type(asset_content_type(key));
        webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
        // The page's own fetches see the type too, as a header.
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        soup_message_headers_append(headers, "Content-Type", type.c_str());
        soup_message_headers_append(headers, "Content-Length", std::to_string(size).c_str());
        webkit_uri_scheme_response_set_http_headers(response.get(), headers);
        webkit_uri_scheme_request_finish_with_response(request, response.get());
        return;
    }
    finish_with_error(request, G_IO_ERROR_NOT_FOUND, std::string("asset not found: ") + path.get());
}

} // namespace

std::vector<std::string> asset_key_candidates(std::string_view request_path)
{
    std::string_view path = request_path;
    while (path.starts_with('/'))
        path.remove_prefix(1);
    while (path.ends_with('/'))
        path.remove_suffix(1);
    // Example: "//docs/" trims to "docs" and tries "/docs", "/docs.html", "/docs/index.html", then
    // "/index.html". The last key sends any unknown path to the index page.
    std::string key = path.empty() ? std::string("/index.html") : "/" + std::string(path);
    return { key, key + ".html", key + "/index.html", "/index.html" };
}

std::string_view asset_content_type(std::string_view key)
{
    auto dot = key.rfind('.');
    auto slash = key.rfind('/');
    // A dot before the last '/' belongs to a folder, so "/v1.2/readme" has no extension and gets
    // octet-stream, while "/a/b.min.js" gets "js".
    std::string_view extension = (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) ? "" : key.substr(dot + 1);
    if (extension == "html" || extension == "htm")
        return "text/html";
    if (extension == "js" || extension == "mjs")
        return "text/javascript";
    if (extension == "css")
        return "text/css";
    if (extension == "json")
        return "application/json";
    if (extension == "png")
        return "image/png";
    if (extension == "svg")
        return "image/svg+xml";
    return "application/octet-stream";
}

void register_asset_scheme(WebKitWebContext* context, AssetProvider const* assets)
{
    auto* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, app_scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, app_scheme);
    // No destroy notify is given, so the provider stays borrowed and must outlive the context; the
    // const_cast only fits the callback's gpointer.
    webkit_web_context_register_uri_scheme(context, app_scheme, serve_asset, const_cast<AssetProvider*>(assets), nullptr);
}

} // namespace quill::shell

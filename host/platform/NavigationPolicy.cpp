#include "NavigationPolicy.h"

#include "AppOrigin.h"
#include "DefaultHandler.h"
#include "Executor.h"
#include "GUniquePtr.h"

#include <cstdio>
#include <webkit2/webkit2.h>

namespace quill::shell {

namespace {

// What the policy keeps for one web view, as the view's data.
struct ViewPolicy {
    std::string app_page;
    bool showing_error { false }; // the error page is the view's last page: nothing takes it away
};

constexpr char const* view_policy_key = "quill-view-policy";

bool is_web_address(char const* uri)
{
    GCharPtr scheme(g_uri_parse_scheme(uri));
    return scheme && (g_ascii_strcasecmp(scheme.get(), "http") == 0 || g_ascii_strcasecmp(scheme.get(), "https") == 0);
}

void refuse(char const* what, char const* uri)
{
    bool to_browser = is_web_address(uri);
    std::fprintf(stderr, "quillmere: the main window stays on the app: %s %s was refused%s\n", what, uri, to_browser ? " and handed to the browser" : "");
    if (!to_browser)
        return;
    auto queued = Executor::shared().spawn([uri = std::string(uri)] {
        auto opened = open_with_default_handler(uri);
        if (opened.is_error())
            std::fprintf(stderr, "quillmere: could not open %s in the browser: %s\n", uri.c_str(), opened.error().message.c_str());
    });
    if (queued.is_error())
        std::fprintf(stderr, "quillmere: could not open %s in the browser: %s\n", uri, queued.error().message.c_str());
}

char const* navigation_uri(WebKitPolicyDecision* decision)
{
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    return webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
}

// A web address off the app's origin is refused at the navigation's own decision, before its
// request leaves: a foreign server never hears of it. The decision names no frame, so a frame's
// navigation is refused the same way as the top frame's; the app's page has no frames of other
// origins. Other schemes send nothing away; the top frame is held at their response, which says
// whether it is the main frame's.
gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer)
{
    switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
        char const* uri = navigation_uri(decision);
        if (uri && is_web_address(uri) && !is_app_origin_uri(uri)) {
            refuse("the navigation to", uri);
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        // A dropped file that the page doesn't take would otherwise replace the page.
        if (uri && g_str_has_prefix(uri, "file:")) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        return FALSE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
        // The app has one window; a new one is never made.
        char const* uri = navigation_uri(decision);
        refuse("the new window for", uri ? uri : "");
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (!webkit_response_policy_decision_is_main_frame_main_resource(response))
            return FALSE;
        if (is_app_origin_uri(webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response))))
            return FALSE;
        // The load then fails, and load_failed hands it on.
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// Only the main frame's loads fail here. Another origin's error page is never shown: the app's
// page stays.
gboolean load_failed(WebKitWebView*, WebKitLoadEvent, char* failing_uri, GError* error, gpointer)
{
    if (!failing_uri || is_app_origin_uri(failing_uri))
        return FALSE;
    // A load that a later one replaced was never meant to be shown.
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED))
        return TRUE;
    refuse("the navigation to", failing_uri);
    return TRUE;
}

// window.open asks for a view at once, without a new-window decision. None is ever made.
GtkWidget* create_view(WebKitWebView*, WebKitNavigationAction* action, gpointer)
{
    char const* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    refuse("the new window for", uri ? uri : "");
    return nullptr;
}

void load_changed(WebKitWebView* webview, WebKitLoadEvent event, gpointer data)
{
    if (event != WEBKIT_LOAD_COMMITTED)
        return;
    auto& policy = *static_cast<ViewPolicy*>(data);
    char const* uri = webkit_web_view_get_uri(webview);
    if (is_app_origin_uri(uri) || policy.showing_error)
        return;
    if (webkit_web_view_can_go_back(webview)) {
        std::fprintf(stderr, "quillmere: the main window showed %s; going back to the app\n", uri ? uri : "");
        webkit_web_view_go_back(webview);
        return;
    }
    std::fprintf(stderr, "quillmere: the main window showed %s; loading the app again\n", uri ? uri : "");
    webkit_web_view_load_uri(webview, policy.app_page.c_str());
}

} // namespace

void keep_on_app_origin(WebKitWebView* webview, std::string app_page)
{
    // The view's data outlives its signal handlers: GObject drops them first.
    auto* policy = new ViewPolicy { std::move(app_page) };
    g_object_set_data_full(G_OBJECT(webview), view_policy_key, policy, [](gpointer data) { delete static_cast<ViewPolicy*>(data); });
    g_signal_connect(webview, "decide-policy", G_CALLBACK(decide_policy), nullptr);
    g_signal_connect(webview, "create", G_CALLBACK(create_view), nullptr);
    g_signal_connect(webview, "load-failed", G_CALLBACK(load_failed), nullptr);
    g_signal_connect(webview, "load-changed", G_CALLBACK(load_changed), policy);
}

void show_error_page(WebKitWebView* webview, std::string const& title, std::string const& reason)
{
    if (auto* policy = static_cast<ViewPolicy*>(g_object_get_data(G_OBJECT(webview), view_policy_key)))
        policy->showing_error = true;
    GCharPtr heading(g_markup_escape_text(title.c_str(), -1));
    GCharPtr text(g_markup_escape_text(reason.c_str(), -1));
    auto page = std::string("<!doctype html><meta charset=\"utf-8\"><title>") + heading.get() + "</title>"
        + "<body style=\"font: 16px sans-serif; margin: 3em\"><h1 style=\"font-size: 1.4em\">" + heading.get() + "</h1><p>" + text.get() + "</p>";
    webkit_web_view_load_html(webview, page.c_str(), nullptr);
}

} // namespace quill::shell

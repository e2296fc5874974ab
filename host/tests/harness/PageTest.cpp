// quillmere-page-test SCRIPT.js [--timeout SECONDS] [--profile DIR] [--snapshot FILE.png] [--console]
//                     [--after-web-process-end SCRIPT2.js [--web-process-ends N]] [--after-reload SCRIPT2.js]
//
// Starts the whole application (same start-up, context, plug-ins and asset set as the program)
// with a fresh profile or the given one, waits for the page to load, runs SCRIPT.js inside the page
// as the body of an async function, prints the JSON of its return value and exits 0. A thrown error
// or a time-out prints the error on standard error and exits 1. With --after-web-process-end, the
// end of the web process is expected once (N times with --web-process-ends): SCRIPT.js's own failure
// is then ignored, and SCRIPT2.js runs when the page has loaded after the last end; its result
// decides. With --after-reload, SCRIPT.js is expected to load the page anew instead (its own failure
// is ignored too), and SCRIPT2.js runs in the new page.
//
// Every script sees a few generic helpers, defined in an outer scope so that a script's own
// declarations of the same names simply shadow them:
//   fail(message)              throws an Error with the message (and helperSettings.detail(), if set)
//   until(test, what, ms)      polls test() every 20 ms until it gives a truthy value, which it
//                              answers; fails with "timed out waiting for WHAT" after ms
//                              (default helperSettings.wait, 15000)
//   untilShell(line, what, ms) runs the shell line (as runShell, the prelude's) until it exits 0;
//                              fails like until
//   sleep(ms), frame()         a pause, the next animation frame
//   centreOf(element)          [x, y] of the element's centre in the window
//   pointerClick(target, x, y) the events of a primary-button press and release at x, y on target
#include "HarnessOptions.h"

#include "app/Application.h"
#include "platform/GRefPtr.h"
#include "platform/GUniquePtr.h"

#include <cairo.h>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <webkit2/webkit2.h>

namespace quill::harness {

// The generic helpers of script-prelude.js, joined into one line by the build.
extern char const script_prelude[];

namespace {

std::vector<Option>& extra_options()
{
    static std::vector<Option> options;
    return options;
}

std::vector<std::function<void(startup::Options&)>>& startup_hooks()
{
    static std::vector<std::function<void(startup::Options&)>> hooks;
    return hooks;
}

struct Run {
    std::string script;
    std::string script_path;
    unsigned timeout_seconds { 30 };
    std::string profile;
    bool temporary_profile { false };
    std::string snapshot;
    bool console { false };
    std::string then_script;
    std::string then_path;
    enum class Then { AfterWebProcessEnd, AfterReload } then_after { Then::AfterWebProcessEnd };
    unsigned web_process_ends_expected { 1 };
    unsigned web_process_ends { 0 };
    bool then_started { false };

    shell::Application* app { nullptr };
    WebKitWebView* webview { nullptr };
    bool started { false };
    bool finished { false };
};

Run run_state;

[[noreturn]] void usage(std::string const& message)
{
    std::fprintf(stderr, "quillmere-page-test: %s\nusage: quillmere-page-test SCRIPT.js [--timeout SECONDS] [--profile DIR] [--snapshot FILE.png] [--console] [--after-web-process-end SCRIPT2.js [--web-process-ends N]] [--after-reload SCRIPT2.js]", message.c_str());
    for (auto const& option : extra_options())
        std::fprintf(stderr, " [%s%s]", option.name.c_str(), option.takes_value ? " VALUE" : "");
    std::fprintf(stderr, "\n");
    std::exit(2);
}

void remove_temporary_profile()
{
    if (run_state.temporary_profile) {
        std::error_code ignored;
        std::filesystem::remove_all(run_state.profile, ignored);
    }
}

void end_run(int code)
{
    if (run_state.finished)
        return;
    run_state.finished = true;
    std::fflush(stdout);
    std::atexit(remove_temporary_profile);
    if (run_state.app)
        run_state.app->exit(code); // the exit hooks run, as when the window closes
    else
        std::exit(code);
}

void finish_with(int code)
{
    if (run_state.snapshot.empty() || !run_state.webview) {
        end_run(code);
        return;
    }
    static int pending_code;
    pending_code = code;
    webkit_web_view_get_snapshot(run_state.webview, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer) {
            shell::GErrorSlot error;
            cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, error.out());
            int code = pending_code;
            if (!surface) {
                std::fprintf(stderr, "snapshot failed: %s\n", error.message());
                code = 1;
            } else {
                if (cairo_surface_write_to_png(surface, run_state.snapshot.c_str()) != CAIRO_STATUS_SUCCESS) {
                    std::fprintf(stderr, "could not write the snapshot %s\n", run_state.snapshot.c_str());
                    code = 1;
                }
                cairo_surface_destroy(surface);
            }
            end_run(code);
        },
        nullptr);
}

// Whether the page that SCRIPT.js ran in is gone as expected, so that SCRIPT2.js is due.
bool page_replaced()
{
    if (run_state.then_script.empty())
        return false;
    if (run_state.then_after == Run::Then::AfterReload)
        return run_state.started;
    return run_state.web_process_ends >= run_state.web_process_ends_expected;
}

void script_done(GObject* source, GAsyncResult* result, gpointer is_then)
{
    shell::GErrorSlot error;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, error.out());
    auto owned = shell::adopt_gref(value);
    // The first script's page died with its web process, as expected: the second one decides.
    if (!is_then && !run_state.then_script.empty() && (page_replaced() || !value))
        return;
    if (!value) {
        std::fprintf(stderr, "%s\n", error.message());
        finish_with(1);
        return;
    }
    shell::GUniquePtr<char> json(jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0));
    std::printf("%s\n", json ? json.get() : "null");
    finish_with(0);
}

void run_script()
{
    if (page_replaced() && !run_state.then_started) {
        run_state.then_started = true;
        webkit_web_view_call_async_javascript_function(run_state.webview, run_state.then_script.c_str(), gssize(run_state.then_script.size()), nullptr,
            nullptr, run_state.then_path.c_str(), nullptr, script_done, GINT_TO_POINTER(1));
        return;
    }
    if (run_state.started)
        return;
    run_state.started = true;
    webkit_web_view_call_async_javascript_function(run_state.webview, run_state.script.c_str(), gssize(run_state.script.size()), nullptr, nullptr,
        run_state.script_path.c_str(), nullptr, script_done, nullptr);
}

void window_created(shell::Application& app, GtkWindow*, WebKitWebView* webview)
{
    if (run_state.webview)
        return;
    run_state.app = &app;
    run_state.webview = webview;
    if (run_state.console)
        webkit_settings_set_enable_write_console_messages_to_stdout(webkit_web_view_get_settings(webview), TRUE);
    g_signal_connect(webview, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
        if (event == WEBKIT_LOAD_FINISHED)
            run_script(); }), nullptr);
    g_signal_connect(webview, "load-failed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, char* uri, GError* error, gpointer) -> gboolean {
        if (!run_state.started) {
            std::fprintf(stderr, "the page %s failed to load: %s\n", uri, error ? error->message : "");
            run_state.started = true;
            finish_with(1);
        }
        return FALSE; }), nullptr);
    g_signal_connect(webview, "web-process-terminated", G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer) {
        if (!run_state.then_script.empty() && run_state.then_after == Run::Then::AfterWebProcessEnd
            && run_state.web_process_ends < run_state.web_process_ends_expected) {
            ++run_state.web_process_ends;
            return;
        }
        std::fprintf(stderr, "the web process ended\n");
        run_state.snapshot.clear();
        end_run(1); }), nullptr);
    g_timeout_add_seconds(run_state.timeout_seconds, [](gpointer) -> gboolean {
        std::fprintf(stderr, "timed out after %u seconds\n", run_state.timeout_seconds);
        finish_with(1);
        return G_SOURCE_REMOVE; }, nullptr);
}

// The helpers' prelude, the script and the end of the prelude's function; its file URI for errors.
void load_script(std::string const& path, std::string& script, std::string& uri)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        usage("could not read " + path);
    script.assign(script_prelude);
    script.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    script += "\n})();";
    uri = "file://" + std::filesystem::absolute(path).string();
}

// A count above 0, or the usage message: "OPTION needs WHAT".
unsigned whole_number(std::string const& option, std::string const& text, char const* what)
{
    char* end = nullptr;
    auto number = std::strtoul(text.c_str(), &end, 10);
    if (!end || *end || number == 0 || number > UINT_MAX)
        usage(option + " needs " + what);
    return unsigned(number);
}

void parse_arguments(int argc, char** argv)
{
    std::optional<std::string> script_path;
    for (int index = 1; index < argc; ++index) {
        std::string argument = argv[index];
        auto value = [&]() -> std::string {
            if (index + 1 >= argc)
                usage(argument + " needs a value");
            return argv[++index];
        };
        if (argument == "--timeout") {
            run_state.timeout_seconds = whole_number(argument, value(), "a whole number of seconds");
        } else if (argument == "--profile") {
            run_state.profile = value();
        } else if (argument == "--snapshot") {
            run_state.snapshot = value();
        } else if (argument == "--console") {
            run_state.console = true;
        } else if (argument == "--after-web-process-end" || argument == "--after-reload") {
            load_script(value(), run_state.then_script, run_state.then_path);
            run_state.then_after = argument == "--after-reload" ? Run::Then::AfterReload : Run::Then::AfterWebProcessEnd;
        } else if (argument == "--web-process-ends") {
            run_state.web_process_ends_expected = whole_number(argument, value(), "a whole number");
        } else if (argument.starts_with("--")) {
            auto it = std::ranges::find(extra_options(), argument, &Option::name);
            if (it == extra_options().end())
                usage("unknown option " + argument);
            auto parsed = it->parse(it->takes_value ? value() : std::string());
            if (parsed.is_error())
                usage(argument + ": " + parsed.error().message);
        } else if (!script_path) {
            script_path = argument;
        } else {
            usage("one script only");
        }
    }
    if (!script_path)
        usage("no script given");
    load_script(*script_path, run_state.script, run_state.script_path);

    if (run_state.profile.empty()) {
        std::string pattern = std::filesystem::temp_directory_path() / "quillmere-profile.XXXXXX";
        if (!mkdtemp(pattern.data()))
            usage("could not create a temporary profile");
        run_state.profile = pattern;
        run_state.temporary_profile = true;
    } else {
        std::filesystem::create_directories(run_state.profile);
        run_state.profile = std::filesystem::absolute(run_state.profile).string();
    }
}

} // namespace

void add_option(Option option)
{
    extra_options().push_back(std::move(option));
}

void add_startup_hook(std::function<void(startup::Options&)> hook)
{
    startup_hooks().push_back(std::move(hook));
}

} // namespace quill::harness

int main(int argc, char** argv)
{
    using namespace quill;
    harness::parse_arguments(argc, argv);
    startup::Options options;
    options.data_dir = harness::run_state.profile;
    options.window_created.push_back(harness::window_created);
    for (auto const& hook : harness::startup_hooks())
        hook(options);
    std::atexit(harness::remove_temporary_profile);
    startup::start(std::move(options));
}

// Host-side cost of one page call: admission and dispatch by the bridge (invoke key, origin, two
// map lookups, argument parsing, the Invocation) against a baseline of the same run that hands a
// ready Invocation straight to the plug-in. Prints figures; no window involved.
#include "bridge/Bridge.h"
#include "bridge/CompiledCapabilities.h"
#include "calls/Invocation.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

using namespace quill;

namespace {

// Counts answers of every kind; main's exit code rests on this count being above zero.
class Answer final : public shell::Responder {
public:
    void resolve(nlohmann::json) override { ++count; }
    void resolve_raw(std::vector<std::uint8_t>) override { ++count; }
    void reject(std::string) override { ++count; }
    long count { 0 };
};

// The application the benchmark needs: public plug-ins and key, no window, and state that is
// dropped (manage does nothing, state is always null).
class BenchApp final : public shell::App {
public:
    std::vector<shell::Plugin> plugins;
    // The request below copies this key, so the bridge's key check passes on every bridged call.
    std::string key { "0123456789abcdefghij" };
    std::string dir { "/nonexistent" };
    shell::Plugin const* find_plugin(std::string_view name) const override
    {
        auto it = std::find_if(plugins.begin(), plugins.end(), [&](auto const& plugin) { return plugin.name == name; });
        return it == plugins.end() ? nullptr : &*it;
    }
    std::string const& invoke_key() const override { return key; }
    GtkWindow* main_window() const override { return nullptr; }
    WebKitWebView* main_webview() const override { return nullptr; }
    std::string const& data_dir() const override { return dir; }

protected:
    void manage_erased(std::type_index, std::shared_ptr<void>) override { }
    std::shared_ptr<void> state_erased(std::type_index) const override { return nullptr; }
};

// Times count calls in each of 7 rounds and returns the median of the per-call averages. With 7
// sorted rounds, index 7 / 2 = 3 is the middle one, so one slow round (for example a page fault or
// a preemption) does not move the figure.
template<typename F>
double nanoseconds_per_call(F&& call, int count)
{
    std::vector<double> rounds;
    for (int round = 0; round < 7; ++round) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i)
            call();
        rounds.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / count);
    }
    std::sort(rounds.begin(), rounds.end());
    return rounds[rounds.size() / 2];
}

} // namespace

int main()
{
    BenchApp app;
    shell::Plugin path;
    path.name = "path";
    path.command_handler = [](shell::Invocation& invocation) {
        auto paths = invocation.string_list_arg("paths");
        // Answers with the last path, or null when "paths" is not a string list.
        invocation.responder->resolve(paths.is_ok() ? nlohmann::json(paths.value().back()) : nlohmann::json(nullptr));
        return shell::CommandOutcome::Handled;
    };
    app.plugins.push_back(path);
    auto bridge = std::make_shared<bridge::Bridge>(std::make_shared<bridge::Authority>(bridge::compiled_capability_set()), std::make_shared<bridge::HeldMessages>());
    // The bridge must be attached to the app before handle, which looks plug-ins up through it.
    bridge->attach(app);
    auto answer = std::make_shared<Answer>();

    shell::InvokeRequest request;
    request.command = "plugin:path|join";
    request.invoke_key = app.key;
    // The same body is parsed inside the bridge path and by json::parse in the baseline, so both
    // runs pay for one parse.
    request.body = R"({"paths":["/work/app","package.json"]})";
    request.window_label = "main";
    request.webview_label = "main";

    constexpr int count = 200000;
    double bridged = nanoseconds_per_call([&] { bridge->handle(request, answer); }, count);
    // The baseline builds a fresh Invocation and parses the body on every call. The difference
    // from the bridged figure is therefore what the bridge adds on top.
    double direct = nanoseconds_per_call([&] {
        shell::Invocation invocation;
        invocation.plugin = "path";
        invocation.command = "join";
        invocation.args = nlohmann::json::parse(request.body);
        invocation.responder = answer;
        app.plugins[0].command_handler(invocation);
    }, count);
    // Same request with another command; this run is printed as the refusal case, and its answers
    // are counted as well.
    request.command = "plugin:dialog|message";
    double refused = nanoseconds_per_call([&] { bridge->handle(request, answer); }, count);

    std::printf("admission + dispatch of plugin:path|join: %.0f ns per call (%.0f calls/s)\n", bridged, 1e9 / bridged);
    std::printf("baseline, body parsed and handed to the plug-in directly: %.0f ns per call\n", direct);
    // Example: with 900 ns bridged and 600 ns direct, this prints a ratio of 1.50 and a share of
    // 300 ns.
    std::printf("ratio bridge / baseline: %.2f; admission's own share: %.0f ns\n", bridged / direct, bridged - direct);
    std::printf("refusal of an ungranted key: %.0f ns per call\n", refused);
    // Returns 1 only if no call was answered at all.
    return answer->count > 0 ? 0 : 1;
}

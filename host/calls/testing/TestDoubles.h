#pragma once

// Test doubles for what only a running window provides: a responder that records its one answer,
// a channel bound to no page, and the least of an App. Tests of the bridge and of the plug-ins share them.

#include "calls/App.h"
#include "calls/Invocation.h"
#include "calls/Plugin.h"
#include "calls/Responder.h"

#include <chrono>
#include <condition_variable>
#include <glib.h>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace quill::testing {

// Keeps the first answer and counts them all. Answers may come from any thread.
class RecordingResponder final : public shell::Responder {
public:
    struct Rejected {
        std::string message;
    };
    using Answer = std::variant<nlohmann::json, std::vector<std::uint8_t>, Rejected>;

    void resolve(nlohmann::json value) override { record(std::move(value)); }
    void resolve_raw(std::vector<std::uint8_t> bytes) override { record(std::move(bytes)); }
    void reject(std::string message) override { record(Rejected { std::move(message) }); }

    // Waits for the answer; with a main loop given, iterates it meanwhile.
    std::optional<Answer> wait(std::chrono::milliseconds limit = std::chrono::seconds(10), GMainContext* loop = nullptr)
    {
        auto deadline = std::chrono::steady_clock::now() + limit;
        std::unique_lock lock(m_mutex);
        while (!m_answer && std::chrono::steady_clock::now() < deadline) {
            if (loop) {
                lock.unlock();
                g_main_context_iteration(loop, FALSE);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                lock.lock();
            } else {
                m_changed.wait_until(lock, deadline);
            }
        }
        return m_answer;
    }

    int answers() const
    {
        std::lock_guard lock(m_mutex);
        return m_count;
    }

    bool answered() const { return answers() > 0; }

    // The answer so far as "ok", "raw", "error" or "none".
    std::string kind() const
    {
        std::lock_guard lock(m_mutex);
        if (!m_answer)
            return "none";
        return std::visit([](auto const& answer) -> std::string {
            using Type = std::decay_t<decltype(answer)>;
            if constexpr (std::is_same_v<Type, nlohmann::json>)
                return "ok";
            else if constexpr (std::is_same_v<Type, Rejected>)
                return "error";
            else
                return "raw";
        },
            *m_answer);
    }

    // The answer so far as JSON: the value, the bytes as an array of numbers, or the error text;
    // null before any answer.
    nlohmann::json value() const
    {
        std::lock_guard lock(m_mutex);
        if (!m_answer)
            return nullptr;
        return std::visit([](auto const& answer) -> nlohmann::json {
            using Type = std::decay_t<decltype(answer)>;
            if constexpr (std::is_same_v<Type, Rejected>)
                return answer.message;
            else
                return answer;
        },
            *m_answer);
    }

private:
    void record(Answer answer)
    {
        std::lock_guard lock(m_mutex);
        if (++m_count == 1)
            m_answer = std::move(answer);
        m_changed.notify_all();
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<Answer> m_answer;
    int m_count { 0 };
};

// A channel that takes every message and keeps none, for calls that need one but no page to reach.
class NullChannel final : public shell::Channel {
public:
    explicit NullChannel(std::uint32_t id)
        : m_id(id)
    {
    }
    std::uint32_t id() const override { return m_id; }
    bool deliver(std::uint64_t, nlohmann::json const&) override { return true; }
    void end(std::uint64_t) override { }

private:
    std::uint32_t m_id;
};

// An application without a window of its own: the plug-ins that were added, shared state, an
// invoke key, and whatever window and data folder a test gives it.
class FakeApp final : public shell::App {
public:
    explicit FakeApp(std::string invoke_key = "key")
        : m_key(std::move(invoke_key))
    {
    }

    void add(shell::Plugin plugin) { m_plugins.push_back(std::move(plugin)); }

    shell::Plugin const* find_plugin(std::string_view name) const override
    {
        for (auto const& plugin : m_plugins) {
            if (plugin.name == name)
                return &plugin;
        }
        return nullptr;
    }
    std::string const& invoke_key() const override { return m_key; }
    GtkWindow* main_window() const override { return window; }
    WebKitWebView* main_webview() const override { return nullptr; }
    std::string const& data_dir() const override { return folder; }

    GtkWindow* window { nullptr };
    std::string folder;

protected:
    void manage_erased(std::type_index type, std::shared_ptr<void> value) override { m_state[type] = std::move(value); }
    std::shared_ptr<void> state_erased(std::type_index type) const override
    {
        auto found = m_state.find(type);
        return found == m_state.end() ? nullptr : found->second;
    }

private:
    std::string m_key;
    std::vector<shell::Plugin> m_plugins;
    std::map<std::type_index, std::shared_ptr<void>> m_state;
};

// Runs one command through the plug-in as the bridge would after admission.
struct Call {
    std::shared_ptr<RecordingResponder> responder = std::make_shared<RecordingResponder>();
    shell::CommandOutcome outcome {};
};

inline Call invoke(shell::Plugin const& plugin, shell::App& app, std::string command, nlohmann::json args,
    shell::ScopeAccess* scopes = nullptr)
{
    Call call;
    shell::Invocation invocation;
    invocation.plugin = plugin.name;
    invocation.command = std::move(command);
    invocation.args = std::move(args);
    invocation.responder = call.responder;
    invocation.app = &app;
    invocation.window_label = "main";
    invocation.webview_label = "main";
    invocation.scopes = scopes;
    call.outcome = plugin.command_handler(invocation);
    return call;
}

inline std::string rejection(std::optional<RecordingResponder::Answer> const& answer)
{
    if (!answer || !std::holds_alternative<RecordingResponder::Rejected>(*answer))
        return "<not rejected>";
    return std::get<RecordingResponder::Rejected>(*answer).message;
}

} // namespace quill::testing

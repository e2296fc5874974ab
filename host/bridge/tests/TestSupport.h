/*
 * Test doubles for the bridge tests. RecordingResponder keeps the kind and value of the first
 * answer a call gets and counts every answer, so a test can check both what was answered and how
 * many times. TestApp stands in for the application: it holds plug-ins looked up by name, a fixed
 * invoke key and data folder, no window or web view, and a map from type to managed state.
 * Plug-ins must be added before find_plugin is asked for them.
 */
#pragma once

#include "shell/App.h"
#include "shell/Plugin.h"
#include "shell/Responder.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quill::bridge::testing_support {

// Remembers the one answer a call got.
class RecordingResponder final : public shell::Responder {
public:
    void resolve(nlohmann::json value) override { record("ok", std::move(value)); }
    // nlohmann turns the byte vector into a JSON array of numbers, so raw answers are compared as
    // arrays.
    void resolve_raw(std::vector<std::uint8_t> bytes) override { record("raw", nlohmann::json(bytes)); }
    void reject(std::string message) override { record("error", nlohmann::json(std::move(message))); }

    bool answered() const { return m_kind.has_value(); }
    // "none" while nothing has answered.
    std::string kind() const { return m_kind.value_or("none"); }
    nlohmann::json const& value() const { return m_value; }
    int answers() const { return m_answers; }

private:
    void record(char const* kind, nlohmann::json value)
    {
        // The count rises before the early return, so a second answer makes answers() 2 but leaves
        // kind() and value() as the first answer set them.
        ++m_answers;
        if (m_kind)
            return;
        m_kind = kind;
        m_value = std::move(value);
    }

    std::optional<std::string> m_kind;
    nlohmann::json m_value;
    int m_answers { 0 };
};

// An application without a window: the real one needs a display, and admission needs only the
// plug-ins and the invoke key.
class TestApp final : public shell::App {
public:
    explicit TestApp(std::string invoke_key)
        : m_invoke_key(std::move(invoke_key))
    {
    }

    void add(shell::Plugin plugin) { m_plugins.push_back(std::move(plugin)); }

    shell::Plugin const* find_plugin(std::string_view name) const override
    {
        for (auto const& plugin : m_plugins) {
            // The first plug-in with a matching name wins. The returned pointer points into the
            // vector, so a later add can move the vector and leave the pointer dangling.
            if (plugin.name == name)
                return &plugin;
        }
        return nullptr;
    }
    std::string const& invoke_key() const override { return m_invoke_key; }
    GtkWindow* main_window() const override { return nullptr; }
    WebKitWebView* main_webview() const override { return nullptr; }
    std::string const& data_dir() const override { return m_data_dir; }

protected:
    // A second value of the same type replaces the first.
    void manage_erased(std::type_index type, std::shared_ptr<void> value) override { m_state[type] = std::move(value); }
    std::shared_ptr<void> state_erased(std::type_index type) const override
    {
        auto it = m_state.find(type);
        // Null for a type that was never managed.
        return it == m_state.end() ? nullptr : it->second;
    }

private:
    std::string m_invoke_key;
    std::string m_data_dir { "/nonexistent" };
    std::vector<shell::Plugin> m_plugins;
    std::map<std::type_index, std::shared_ptr<void>> m_state;
};

} // namespace quill::bridge::testing_support

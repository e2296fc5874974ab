#pragma once

#include "Channel.h"
#include "Responder.h"
#include "platform/Result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace quill::shell {

class App;

// The allow and deny entries of a scope, converted into a plug-in's entry type.
template<typename Entry>
struct Scope {
    std::vector<Entry> allow;
    std::vector<Entry> deny;
};

// Where an invocation's scopes come from (the permission authority). Conversions are made once
// per scope and entry type and kept; implementations serialise that under their own mutex.
class ScopeAccess {
public:
    using Converter = std::function<Result<std::shared_ptr<void const>>(std::vector<nlohmann::json> const& allow, std::vector<nlohmann::json> const& deny)>;

    virtual ~ScopeAccess() = default;

    // The command scope of the grants that admitted the call (their scope ids, in order).
    virtual Result<std::vector<std::shared_ptr<void const>>> command_scopes(std::vector<std::uint64_t> const& scope_ids, std::type_index entry_type, Converter const&) = 0;
    // The plug-in's global scope; null when the plug-in has none.
    virtual Result<std::shared_ptr<void const>> global_scope(std::string const& plugin, std::type_index entry_type, Converter const&) = 0;
};

// One admitted page call, handed to its plug-in's command handler on the event-loop thread.
// A handler that answers later keeps the responder (and copies what it needs); the invocation
// itself lives only for the handler call.
class Invocation {
public:
    std::string plugin;
    std::string command;
    nlohmann::json args; // always an object
    std::shared_ptr<Responder> responder;
    App* app { nullptr };
    std::string window_label;
    std::string webview_label;
    std::vector<std::uint64_t> scope_ids; // of the grants that admitted the call, in order
    ScopeAccess* scopes { nullptr };
    // Turns a "__CHANNEL__:<id>" reference into a host channel bound to the calling web view.
    std::function<Result<std::shared_ptr<Channel>>(std::string_view reference)> make_channel;

    // Argument readers. A missing argument or one of the wrong type is an error whose text names
    // the command and the argument and gives the reason.
    Result<std::string> string_arg(std::string_view name) const;
    Result<std::vector<std::string>> string_list_arg(std::string_view name) const;
    Result<nlohmann::json> object_arg(std::string_view name) const; // missing: error
    std::optional<nlohmann::json> optional_arg(std::string_view name) const;
    Result<std::uint32_t> u32_arg(std::string_view name) const;
    Result<std::shared_ptr<Channel>> channel_arg(std::string_view name) const;
    Error invalid_arg(std::string_view name, std::string_view reason) const;

    // Entry must offer: static Result<Entry> from_scope_value(nlohmann::json const&).
    template<typename Entry>
    Result<Scope<Entry>> command_scope() const;
    template<typename Entry>
    Result<Scope<Entry>> global_scope() const;

private:
    template<typename Entry>
    static ScopeAccess::Converter converter_for();
};

template<typename Entry>
ScopeAccess::Converter Invocation::converter_for()
{
    return [](std::vector<nlohmann::json> const& allow, std::vector<nlohmann::json> const& deny) -> Result<std::shared_ptr<void const>> {
        auto scope = std::make_shared<Scope<Entry>>();
        for (auto const& value : allow)
            scope->allow.push_back(QUILL_TRY(Entry::from_scope_value(value)));
        for (auto const& value : deny)
            scope->deny.push_back(QUILL_TRY(Entry::from_scope_value(value)));
        return std::shared_ptr<void const>(std::move(scope));
    };
}

template<typename Entry>
Result<Scope<Entry>> Invocation::command_scope() const
{
    Scope<Entry> merged;
    if (!scopes || scope_ids.empty())
        return merged;
    auto parts = QUILL_TRY(scopes->command_scopes(scope_ids, typeid(Entry), converter_for<Entry>()));
    for (auto const& part : parts) {
        auto const& scope = *static_cast<Scope<Entry> const*>(part.get());
        merged.allow.insert(merged.allow.end(), scope.allow.begin(), scope.allow.end());
        merged.deny.insert(merged.deny.end(), scope.deny.begin(), scope.deny.end());
    }
    return merged;
}

template<typename Entry>
Result<Scope<Entry>> Invocation::global_scope() const
{
    if (!scopes)
        return Scope<Entry> {};
    auto part = QUILL_TRY(scopes->global_scope(plugin, typeid(Entry), converter_for<Entry>()));
    if (!part)
        return Scope<Entry> {};
    return *static_cast<Scope<Entry> const*>(part.get());
}

} // namespace quill::shell

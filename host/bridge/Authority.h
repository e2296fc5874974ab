#pragma once

#include "CapabilitySet.h"
#include "calls/Invocation.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

namespace quill::bridge {

// The permission authority: the compiled capability set and the scope conversions made from it.
// Thread-safe: one mutex guards resolving calls and converting scopes; the set itself never changes.
class Authority final : public shell::ScopeAccess {
public:
    explicit Authority(CapabilitySet);

    // The grants of `key` that apply to the call, in stored order; nothing when the key is denied
    // for the call or no allowed grant applies.
    std::optional<std::vector<Grant const*>> resolve_access(std::string_view key, std::string_view window_label,
        std::string_view webview_label, CallOrigin const&) const;

    Result<std::vector<std::shared_ptr<void const>>> command_scopes(std::vector<std::uint64_t> const& scope_ids, std::type_index entry_type, Converter const&) override;
    Result<std::shared_ptr<void const>> global_scope(std::string const& plugin, std::type_index entry_type, Converter const&) override;

    CapabilitySet const& capability_set() const { return m_set; }

private:
    mutable std::mutex m_mutex;
    CapabilitySet const m_set;
    std::map<std::pair<std::uint64_t, std::type_index>, std::shared_ptr<void const>> m_command_conversions;
    std::map<std::pair<std::string, std::type_index>, std::shared_ptr<void const>> m_global_conversions;
};

} // namespace quill::bridge

#pragma once

#include "calls/Plugin.h"

#include <nlohmann/json.hpp>

namespace quill::plugins {

// The operating-system facts the page reads synchronously: eol, os_type, platform, family,
// version, arch, exe_extension.
nlohmann::json os_facts();

// The "os" plug-in: defines the facts, read-only, as window.__QUILL_OS__ before any page script.
Result<shell::Plugin> make_os_plugin();

} // namespace quill::plugins

#pragma once

#include "CapabilitySet.h"

namespace quill::bridge {

// The capability set compiled from config/capabilities/ (generated source, quill_capabilities).
CapabilitySet compiled_capability_set();

} // namespace quill::bridge

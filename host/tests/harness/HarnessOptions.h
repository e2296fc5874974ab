#pragma once

#include "platform/Result.h"
#include "startup/Startup.h"

#include <functional>
#include <string>

namespace quill::harness {

// An extra command-line option of quillmere-page-test, added by a source file of host/tests/harness/
// through a static registration:
//
//     static bool const registered = (quill::harness::add_option({ "--pick", true, parse_pick }), true);
//
// parse gets the option's value ("" when it takes none) and may be called once per occurrence.
struct Option {
    std::string name;
    bool takes_value { false };
    std::function<Result<void>(std::string const& value)> parse;
};
void add_option(Option);

// Called after the options are parsed, before start-up: may add builder and window hooks.
void add_startup_hook(std::function<void(startup::Options&)>);

} // namespace quill::harness

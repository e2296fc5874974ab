#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quill::plugins::process {

// One event between a child's reader/waiter threads and its forwarding task.
struct ChildEvent {
    enum class Kind {
        Stdout,     // line: one line of standard output, terminator included, or a piece of at most 64 KiB of a longer one
        Stderr,     // line: one line of standard error
        Error,      // text: a failed read or a failed wait
        Terminated, // code or signal: the child has ended and both pipes are closed
    };

    Kind kind;
    std::vector<std::uint8_t> line;
    std::string text;
    std::optional<int> code;
    std::optional<int> signal;

    static ChildEvent output(Kind kind, std::vector<std::uint8_t> line) { return { kind, std::move(line), {}, {}, {} }; }
    static ChildEvent error(std::string text) { return { Kind::Error, {}, std::move(text), {}, {} }; }
    static ChildEvent terminated(std::optional<int> code, std::optional<int> signal) { return { Kind::Terminated, {}, {}, code, signal }; }
};

} // namespace quill::plugins::process

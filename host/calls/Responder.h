#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace quill::shell {

// Answers one page call. Thread-safe: asynchronous commands answer from executor threads and
// the answer is carried to the event loop by the implementation. The first answer wins.
class Responder {
public:
    virtual ~Responder() = default;

    virtual void resolve(nlohmann::json value) = 0;
    virtual void resolve_raw(std::vector<std::uint8_t> bytes) = 0;
    virtual void reject(std::string message) = 0;
};

} // namespace quill::shell

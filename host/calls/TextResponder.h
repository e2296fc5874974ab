#pragma once

#include "Responder.h"

#include <atomic>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace quill::shell {

// Texts from files or children may hold invalid UTF-8; the page gets U+FFFD instead of a failure.
// Any thread.
std::string dump_answer_json(nlohmann::json const& value);

// Answers as the text the transport script hands to runCallback: "[id,value]", or
// "[id,0,\"base64\"]" for raw bytes. The first answer wins; deliver() may run on any thread.
class TextResponder : public Responder {
public:
    TextResponder(std::uint32_t callback, std::uint32_t error)
        : m_callback(callback)
        , m_error(error)
    {
    }

    void resolve(nlohmann::json value) final;
    void resolve_raw(std::vector<std::uint8_t> bytes) final;
    void reject(std::string message) final;

protected:
    virtual void deliver(std::string text) = 0;

private:
    void answer(std::uint32_t id, std::string const& value);

    std::uint32_t m_callback;
    std::uint32_t m_error;
    std::atomic<bool> m_answered { false };
};

} // namespace quill::shell

/*
 * Turns a command's answer into the "[id,value]" text the transport script expects and hands it to
 * the subclass's deliver, at most once per responder, whichever of resolve, resolve_raw or reject
 * comes first.
 */
#include "TextResponder.h"

#include "platform/GUniquePtr.h"

#include <glib.h>

namespace quill::shell {

std::string dump_answer_json(nlohmann::json const& value)
{
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void TextResponder::resolve(nlohmann::json value)
{
    answer(m_callback, dump_answer_json(value));
}

void TextResponder::resolve_raw(std::vector<std::uint8_t> bytes)
{
    GCharPtr encoded(g_base64_encode(bytes.data(), bytes.size()));
    answer(m_callback, std::string("0,\"") + encoded.get() + "\"");
}

void TextResponder::reject(std::string message)
{
    answer(m_error, dump_answer_json(nlohmann::json(std::move(message))));
}

void TextResponder::answer(std::uint32_t id, std::string const& value)
{
    // The atomic exchange lets only the first of several answers, even from different threads,
    // reach deliver; later ones return here.
    if (m_answered.exchange(true))
        return;
    std::string text;
    // Sixteen spare bytes cover the brackets, the comma and up to ten digits of a 32-bit id; for
    // id 7 and value true the text is "[7,true]".
    text.reserve(value.size() + 16);
    text += '[';
    text += std::to_string(id);
    text += ',';
    text += value;
    text += ']';
    deliver(std::move(text));
}

} // namespace quill::shell

/*
 * Compares secrets byte by byte without stopping early.
 */
#include "SameSecret.h"

#include <cstddef>

namespace quill::shell {

bool same_secret(std::string_view sent, std::string_view expected)
{
    if (sent.size() != expected.size())
        return false;
    unsigned char difference = 0;
    // The XOR of every byte pair is folded into one value, so a mismatch never ends the loop
    // early.
    for (std::size_t i = 0; i < sent.size(); ++i)
        difference |= static_cast<unsigned char>(sent[i] ^ expected[i]);
    return difference == 0;
}

} // namespace quill::shell

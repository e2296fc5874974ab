/*
 * Encodes bytes as Z85 text and draws this run's secrets from the kernel's random source, encoding
 * the 16 drawn bytes as 20 characters.
 */
#include "Z85.h"

#include <array>
#include <cerrno>
#include <sys/random.h>

namespace quill::shell {

Result<std::string> z85_encode(std::span<std::uint8_t const> bytes)
{
    static constexpr char alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
    if (bytes.size() % 4 != 0)
        return make_error("Z85 input length must be a multiple of 4");
    std::string text;
    text.reserve(bytes.size() / 4 * 5);
    for (std::size_t offset = 0; offset < bytes.size(); offset += 4) {
        // Each group of four bytes is read big-endian into 32 bits and written as five base-85
        // digits, most significant first; five always suffice, since 85^5 = 4,437,053,125 exceeds
        // the largest 32-bit value.
        std::uint32_t value = (std::uint32_t(bytes[offset]) << 24) | (std::uint32_t(bytes[offset + 1]) << 16)
            | (std::uint32_t(bytes[offset + 2]) << 8) | std::uint32_t(bytes[offset + 3]);
        char group[5];
        for (int digit = 4; digit >= 0; --digit) {
            group[digit] = alphabet[value % 85];
            value /= 85;
        }
        text.append(group, 5);
    }
    return text;
}

Result<std::string> draw_z85_secret(char const* what)
{
    std::array<std::uint8_t, 16> bytes {};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        // getrandom may fill fewer bytes than asked, so the loop goes on from where it stopped; an
        // interrupted call is retried, and any other error is returned with the errno text.
        auto count = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return make_error(std::string("could not draw the ") + what + ": " + os_error_text(errno));
        }
        filled += std::size_t(count);
    }
    return z85_encode(bytes);
}

} // namespace quill::shell

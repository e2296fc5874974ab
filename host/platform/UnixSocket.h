#pragma once

#include <cstring>
#include <optional>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>

namespace quill::shell {

// The address of the Unix socket at path, or nothing for an empty path or one too long for a
// socket. Header-only: the web-process extension, which links none of the host, uses it too.
inline std::optional<sockaddr_un> unix_socket_address(std::string_view path)
{
    sockaddr_un address {};
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return std::nullopt;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    return address;
}

} // namespace quill::shell

#include "Result.h"

#include <cstring>

namespace quill {

std::string os_error_text(int error_number)
{
    char buffer[256];
    // The GNU variant returns a pointer that may or may not be the buffer.
    char const* message = strerror_r(error_number, buffer, sizeof buffer);
    return std::string(message) + " (os error " + std::to_string(error_number) + ")";
}

} // namespace quill

#pragma once

// For tests that need the system to refuse new threads for real: caps the process's address space
// just above what it uses now, so the next thread's stack can't be mapped while small allocations
// and the start of a child program still fit. Only for a test's own child process (a death test
// in the "threadsafe" style, which starts afresh with no thread stacks cached for reuse).

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/resource.h>

namespace quill::testing {

inline bool leave_no_room_for_threads(unsigned long headroom_kib = 2048)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmSize:", 0) == 0) {
            auto const used_kib = std::strtoul(line.c_str() + 7, nullptr, 10);
            rlimit limit { (used_kib + headroom_kib) * 1024, (used_kib + headroom_kib) * 1024 };
            return ::setrlimit(RLIMIT_AS, &limit) == 0;
        }
    }
    return false;
}

} // namespace quill::testing

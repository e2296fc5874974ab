#pragma once

#include "platform/Result.h"

#include <optional>
#include <string>
#include <vector>

namespace quill::plugins {

struct KeptFolder {
    std::string path; // as the picker gave it
    bool recursive { false };

    bool operator==(KeptFolder const&) const = default;
};

// The small JSON file in which the host keeps the picked folders between runs. Owner-only
// permissions; every save replaces the file atomically. Not thread-safe: FsScope serialises.
class ScopeStateFile {
public:
    explicit ScopeStateFile(std::string path);

    struct Loaded {
        std::vector<KeptFolder> folders;
        std::optional<std::string> problem; // a corrupt file, set aside
    };
    // A missing file is an empty list; a corrupt one is renamed aside and gives an empty list.
    Loaded load() const;
    Result<void> save(std::vector<KeptFolder> const&) const;

    std::string const& path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace quill::plugins

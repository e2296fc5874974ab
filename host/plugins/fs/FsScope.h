#pragma once

#include "ScopeStateFile.h"
#include "platform/Result.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill::plugins {

// The run-time set of paths that the file-system commands may reach. It only grows.
// Thread-safe: the folder picker adds to it on the event loop while file reads test it on
// executor threads; every member guards itself with the scope's own lock. Decisions are made
// on the path as the system will resolve it, so ".." or a symbolic link cannot lead outside.
class FsScope {
public:
    enum class Depth {
        DirectEntries, // the folder and the entries directly inside it
        Everything,    // the folder and every entry below it
    };

    // state_file empty: picks are not kept across runs.
    static std::shared_ptr<FsScope> create(std::string state_file);

    // Admits the folders kept by earlier runs. A corrupt state file is set aside and nothing
    // is admitted from it; the text says what happened, for standard error.
    std::optional<std::string> admit_kept_folders();

    // A folder the picker answered: admitted now, then kept for later runs. The error is only
    // about keeping it; the folder stays admitted either way.
    void admit_folder(std::string const& path, Depth);
    Result<void> keep_picked_folder(std::string const& path, Depth);

    // The page's current workspace folders: only kept folders among them stay kept for later
    // runs. It narrows and never adds (a folder is kept only when the picker answered it); the
    // folders admitted in this run stay admitted.
    Result<void> keep_only(std::vector<std::string> const& workspace_roots);

    // An item dropped onto the main window: a file as itself, a folder with everything below.
    void admit_dropped(std::string const& path);

    // The resolved path to use for the system call, or "forbidden path: " + the path as sent.
    Result<std::string> check(std::string const& path) const;

    // Whether an already resolved path (no links, no "." or "..") is admitted.
    bool admits_resolved(std::string const& resolved) const;

private:
    explicit FsScope(std::string state_file);

    enum class Kind { Exact, DirectEntries, Everything };
    struct Rule {
        std::string resolved;
        Kind kind;
    };
    void add_rule(Rule);

    mutable std::mutex m_mutex;
    std::vector<Rule> m_rules;

    // Saves are serialised so that the last writer writes the longest list.
    std::mutex m_save_mutex;
    std::vector<KeptFolder> m_kept;
    // The last save failed: the file lags behind m_kept, so asking for a list the host already
    // holds must write it again rather than answer that it is kept.
    bool m_save_owed = false;
    Result<void> save_kept();
    ScopeStateFile m_state_file;
};

// The absolute path the system would reach: the longest existing leading part resolved through
// its symbolic links, the missing rest appended. Empty when the missing rest holds "..", which
// the system could not follow either, or when the path holds a NUL.
std::string resolve_for_scope(std::string_view path);

// The same with each file-system probe (realpath(3) of one leading part) made through probe.
using RealPathProbe = std::function<std::optional<std::string>(std::string const&)>;
std::string resolve_for_scope(std::string_view path, RealPathProbe const& probe);

// A file name as the page can show it: invalid UTF-8 bytes replaced.
std::string display_name(std::string const& path);

} // namespace quill::plugins

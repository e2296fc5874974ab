/*
 * Implements the file-system scope. Paths are resolved as the system would reach them and then
 * matched against a rule list under m_mutex. The kept folders live in a separate list under
 * m_save_mutex and are written through the state file. Picked folders, dropped items and folders
 * replayed from the state file all become rules through add_rule. check resolves a path before
 * asking admits_resolved, so links or ".." are judged by where they lead. m_save_owed records a
 * failed save, so the next keep or narrow writes again even when the list looks unchanged.
 */
#include "FsScope.h"

#include "platform/GUniquePtr.h"
#include "plugins/path/PathRules.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quill::plugins {

namespace {

std::optional<std::string> real_path(std::string const& path)
{
    char buffer[PATH_MAX];
    // realpath succeeds only when the whole path exists; a missing tail is left to the halving
    // search in resolve_for_scope.
    if (!realpath(path.c_str(), buffer))
        return std::nullopt;
    return std::string(buffer);
}

std::string append(std::string base, std::string_view component)
{
    // A base already ending in "/" gets no second slash: append("/", "a") is "/a", and
    // append("/x", "a") is "/x/a".
    if (base.empty() || base.back() != '/')
        base += '/';
    base += component;
    return base;
}

bool is_below(std::string const& path, std::string const& folder)
{
    // Any other absolute path is below the root; the general test would need a "/" after the
    // prefix "/" and would never match.
    if (folder == "/")
        return path.size() > 1 && path.front() == '/';
    // The slash after the prefix keeps "/data2" from counting as below "/data"; a folder is not
    // below itself.
    return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

} // namespace

std::string display_name(std::string const& path)
{
    shell::GCharPtr shown(g_filename_display_name(path.c_str()));
    return shown.get();
}

std::string resolve_for_scope(std::string_view sent)
{
    return resolve_for_scope(sent, real_path);
}

std::string resolve_for_scope(std::string_view sent, RealPathProbe const& probe)
{
    // The system would stop at an embedded NUL and reach another path than the one sent.
    if (sent.empty() || sent.find('\0') != std::string_view::npos)
        return "";
    std::string absolute(sent);
    // A relative path is taken against the current directory, as the system would take it.
    if (!path::is_absolute(absolute)) {
        shell::GCharPtr here(g_get_current_dir());
        absolute = append(here.get(), absolute);
    }
    // An existing path resolves in this one probe.
    if (auto whole = probe(absolute))
        return *whole;

    // Find the longest leading part that exists; the system resolves that part's links. A part
    // resolves only when every shorter one does, so the boundary is found by halving: a deep
    // path costs a few probes, not one per component.
    auto parts = path::components(absolute);
    // prefix(0) is "/"; for /a/b/c, prefix(2) is "/a/b".
    auto prefix = [&](std::size_t count) {
        std::string leading = "/";
        for (std::size_t i = 0; i < count; ++i) {
            if (leading.back() != '/')
                leading += '/';
            leading += parts[i];
        }
        return leading;
    };
    // The root always resolves; the whole path did not.
    std::size_t existing = 0;
    auto base = probe("/");
    if (!base)
        return "";
    std::size_t missing = parts.size();
    // Invariant: prefix(existing) resolves and prefix(missing) does not. For /a/b/c/d where only
    // /a/b exists, existing starts at 0 and missing at 4. The middle 2 resolves, so existing
    // becomes 2. The middle 3 fails, so missing becomes 3. The loop ends with base holding /a/b
    // resolved.
    while (missing - existing > 1) {
        auto middle = existing + (missing - existing) / 2;
        if (auto resolved = probe(prefix(middle))) {
            existing = middle;
            base = std::move(resolved);
        } else {
            missing = middle;
        }
    }
    std::string resolved = *base;
    // The missing rest cannot hold links, so it is appended as written, with "." dropped. A ".."
    // gives empty, because it would step out of a folder that does not exist.
    for (std::size_t i = existing; i < parts.size(); ++i) {
        if (parts[i] == ".")
            continue;
        if (parts[i] == "..")
            return "";
        resolved = append(std::move(resolved), parts[i]);
    }
    return resolved;
}

std::shared_ptr<FsScope> FsScope::create(std::string state_file)
{
    // The constructor is private, so std::make_shared cannot reach it.
    return std::shared_ptr<FsScope>(new FsScope(std::move(state_file)));
}

FsScope::FsScope(std::string state_file)
    : m_state_file(std::move(state_file))
{
}

std::optional<std::string> FsScope::admit_kept_folders()
{
    // m_kept is only touched under this lock, so a concurrent pick cannot save a list that lacks
    // the loaded folders.
    std::lock_guard save_lock(m_save_mutex);
    auto loaded = m_state_file.load();
    // load gives an empty list whenever it reports a problem, so nothing is admitted from a bad
    // file.
    for (auto const& folder : loaded.folders) {
        // Each kept folder becomes a rule again, recursive or one level deep as it was picked. A
        // folder listed twice in the file is kept only once.
        admit_folder(folder.path, folder.recursive ? Depth::Everything : Depth::DirectEntries);
        if (std::find(m_kept.begin(), m_kept.end(), folder) == m_kept.end())
            m_kept.push_back(folder);
    }
    return loaded.problem;
}

void FsScope::admit_folder(std::string const& path, Depth depth)
{
    auto resolved = resolve_for_scope(path);
    if (resolved.empty())
        return;
    add_rule({ resolved, depth == Depth::Everything ? Kind::Everything : Kind::DirectEntries });
}

Result<void> FsScope::keep_picked_folder(std::string const& path, Depth depth)
{
    // The state file is JSON text; a name that is not UTF-8 could not be written into it.
    if (!g_utf8_validate(path.data(), gssize(path.size()), nullptr))
        return make_error("the folder name is not valid UTF-8 and is not kept: " + display_name(path));
    std::lock_guard save_lock(m_save_mutex);
    KeptFolder folder { path, depth == Depth::Everything };
    bool known = std::find(m_kept.begin(), m_kept.end(), folder) != m_kept.end();
    // An already kept folder writes nothing unless the last save failed.
    if (known && !m_save_owed)
        return {};
    if (!known)
        m_kept.push_back(folder);
    return save_kept();
}

Result<void> FsScope::keep_only(std::vector<std::string> const& workspace_roots)
{
    std::lock_guard save_lock(m_save_mutex);
    // Matching is on the paths as kept, unresolved: a root sent in another spelling drops the kept
    // folder.
    auto removed = std::erase_if(m_kept, [&](KeptFolder const& folder) { return std::ranges::find(workspace_roots, folder.path) == workspace_roots.end(); });
    if (removed == 0 && !m_save_owed)
        return {};
    return save_kept();
}

Result<void> FsScope::save_kept()
{
    auto saved = m_state_file.save(m_kept);
    // A success clears the debt and a failure sets it, so the next keep or narrow retries the
    // write.
    m_save_owed = saved.is_error();
    return saved;
}

void FsScope::admit_dropped(std::string const& path)
{
    auto resolved = resolve_for_scope(path);
    if (resolved.empty())
        return;
    struct stat info;
    // resolved has no links left in its existing part. A missing item is admitted as an exact path
    // only.
    bool folder = stat(resolved.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    add_rule({ resolved, folder ? Kind::Everything : Kind::Exact });
}

void FsScope::add_rule(Rule rule)
{
    std::lock_guard lock(m_mutex);
    // The same folder picked again adds nothing new.
    for (auto const& known : m_rules) {
        if (known.resolved == rule.resolved && known.kind == rule.kind)
            return;
    }
    m_rules.push_back(std::move(rule));
}

Result<std::string> FsScope::check(std::string const& path) const
{
    // Resolving touches the disk; do it before taking the lock.
    auto resolved = resolve_for_scope(path);
    if (!resolved.empty() && admits_resolved(resolved))
        return resolved;
    return make_error("forbidden path: " + path);
}

bool FsScope::admits_resolved(std::string const& resolved) const
{
    // A DirectEntries rule on /w admits /w and /w/f but not /w/s/f. An Exact rule admits only its
    // own path.
    auto parent = path::dirname(resolved);
    std::lock_guard lock(m_mutex);
    for (auto const& rule : m_rules) {
        if (resolved == rule.resolved)
            return true;
        if (rule.kind == Kind::DirectEntries && parent == rule.resolved)
            return true;
        if (rule.kind == Kind::Everything && is_below(resolved, rule.resolved))
            return true;
    }
    return false;
}

} // namespace quill::plugins

/*
 * Implements "/"-only path rules with no filesystem access. components splits on separators and
 * normalize rebuilds from the parts it keeps; join and resolve finish through normalize, and
 * extname builds on basename, while dirname works on the raw text.
 */
#include "PathRules.h"

namespace quill::plugins::path {

std::vector<std::string_view> components(std::string_view path)
{
    std::vector<std::string_view> result;
    std::size_t start = 0;
    // "<=" lets the run after the final separator be taken: for "a/b", start goes 0, 2, 4 and
    // stops past the end.
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start)
            result.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

namespace {

std::string_view strip_trailing_separators(std::string_view path)
{
    // Never strips a lone "/", so the root survives.
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return path;
}

} // namespace

std::string normalize(std::string_view path)
{
    bool rooted = is_absolute(path);
    std::vector<std::string_view> kept;
    for (auto component : components(path)) {
        if (component == ".")
            continue;
        // A ".." with nothing kept is dropped, so "../a" normalises to "a" and "/.." to "/".
        if (component == "..") {
            if (!kept.empty())
                kept.pop_back();
            continue;
        }
        kept.push_back(component);
    }
    // For "/a/./b/../c//", kept holds a and c, and this rebuilds "/a/c".
    std::string result = rooted ? "/" : "";
    for (auto component : kept) {
        if (!result.empty() && result.back() != '/')
            result += '/';
        result += component;
    }
    return result.empty() ? "." : result;
}

std::string join(std::vector<std::string> const& parts)
{
    std::string joined;
    for (auto const& part : parts) {
        joined += part;
        // {"/work/app/", "package.json"} becomes "/work/app/package.json/" here, and normalize
        // then drops the trailing separator.
        if (!part.empty() && part.back() != '/')
            joined += '/';
    }
    return normalize(joined);
}

bool is_absolute(std::string_view path)
{
    return !path.empty() && path.front() == '/';
}

std::string basename(std::string_view path, std::optional<std::string_view> suffix)
{
    auto parts = components(path);
    if (parts.empty())
        return "";
    std::string name(parts.back());
    // The suffix is cut only when it is strictly shorter than the name, so basename("/a/.json",
    // ".json") keeps ".json".
    if (suffix && !suffix->empty() && suffix->size() < name.size() && name.ends_with(*suffix))
        name.resize(name.size() - suffix->size());
    return name;
}

std::string dirname(std::string_view path)
{
    auto trimmed = strip_trailing_separators(path);
    if (trimmed == "/")
        return "/";
    auto slash = trimmed.rfind('/');
    if (slash == std::string_view::npos)
        return ".";
    // Separators before the last component are stripped too, so "/a//b" gives "/a"; an empty
    // parent means the entry sits directly under the root.
    auto parent = strip_trailing_separators(trimmed.substr(0, slash));
    return parent.empty() ? "/" : std::string(parent);
}

std::string extname(std::string_view path)
{
    auto name = basename(path);
    auto dot = name.rfind('.');
    // A dot at 0 marks a hidden name, not an extension; for "b.tar.gz" the last dot gives "gz".
    if (dot == std::string::npos || dot == 0)
        return "";
    return name.substr(dot + 1);
}

std::string resolve(std::string_view current_folder, std::vector<std::string> const& parts)
{
    std::string combined(current_folder);
    for (auto const& part : parts) {
        // Empty parts are skipped, and an absolute part replaces everything gathered so far:
        // {"/srv", "x", "../y"} builds "/srv/x/../y", which normalises to "/srv/y".
        if (part.empty())
            continue;
        if (is_absolute(part))
            combined = part;
        else
            combined += "/" + part;
    }
    return normalize(combined);
}

} // namespace quill::plugins::path

/*
 * Reads and writes the kept-folder list as a JSON object whose "folders" array holds objects with
 * a string "path" and an optional boolean "recursive". load treats a missing file as an empty list
 * and reports other read failures. A file that fails to parse is renamed aside under a name
 * carrying the current time in seconds. save writes the whole list in one replacement. An empty
 * path makes both do nothing.
 */
#include "ScopeStateFile.h"

#include "platform/GUniquePtr.h"

#include <cerrno>
#include <glib.h>
#include <glib/gstdio.h>
#include <nlohmann/json.hpp>

namespace quill::plugins {

namespace {

std::optional<std::vector<KeptFolder>> parse(std::string_view text)
{
    // Parsed without exceptions: invalid text gives a discarded value, which is not an object and
    // fails the first test.
    auto document = nlohmann::json::parse(text, nullptr, false);
    if (!document.is_object() || !document.contains("folders") || !document["folders"].is_array())
        return std::nullopt;
    std::vector<KeptFolder> folders;
    for (auto const& item : document["folders"]) {
        // One bad entry rejects the whole file, so a partly read list is never admitted.
        if (!item.is_object() || !item.contains("path") || !item["path"].is_string())
            return std::nullopt;
        KeptFolder folder { item["path"].get<std::string>() };
        // The parser takes \u escapes; a path must still be text the page can name.
        if (!g_utf8_validate(folder.path.data(), gssize(folder.path.size()), nullptr) || folder.path.find('\0') != std::string::npos)
            return std::nullopt;
        // A missing "recursive" leaves the folder one level deep.
        if (item.contains("recursive")) {
            if (!item["recursive"].is_boolean())
                return std::nullopt;
            folder.recursive = item["recursive"].get<bool>();
        }
        folders.push_back(std::move(folder));
    }
    return folders;
}

} // namespace

ScopeStateFile::ScopeStateFile(std::string path)
    : m_path(std::move(path))
{
}

ScopeStateFile::Loaded ScopeStateFile::load() const
{
    if (m_path.empty())
        return {};
    shell::GUniqueOutPtr<char> contents;
    gsize length = 0;
    shell::GErrorSlot error;
    if (!g_file_get_contents(m_path.c_str(), &contents.out(), &length, error.out())) {
        // Only a missing file passes silently; one that exists but cannot be read gives an empty
        // list and says why.
        if (g_error_matches(error.get(), G_FILE_ERROR, G_FILE_ERROR_NOENT))
            return {};
        return { {}, "cannot read the folder list " + m_path + ": " + error.message() };
    }
    if (auto folders = parse(std::string_view(contents.get(), length)))
        return { std::move(*folders), std::nullopt };

    // Keep the damaged file for inspection rather than overwrite it with the next pick.
    auto aside = m_path + ".corrupt-" + std::to_string(g_get_real_time() / G_USEC_PER_SEC);
    // When the rename fails, the damaged file stays where it is and is reported instead.
    if (g_rename(m_path.c_str(), aside.c_str()) != 0)
        return { {}, "the folder list " + m_path + " is corrupt and could not be set aside: " + os_error_text(errno) };
    return { {}, "the folder list " + m_path + " was corrupt; it was moved to " + aside + " and no earlier folders are admitted" };
}

Result<void> ScopeStateFile::save(std::vector<KeptFolder> const& folders) const
{
    if (m_path.empty())
        return {};
    shell::GCharPtr folder(g_path_get_dirname(m_path.c_str()));
    // On a first save the data folder may not exist yet; it is created owner-only.
    if (g_mkdir_with_parents(folder.get(), 0700) != 0)
        return make_error("cannot create " + std::string(folder.get()) + ": " + os_error_text(errno));

    // Every save writes the full list given, not a change to what the file held.
    auto list = nlohmann::json::array();
    for (auto const& kept : folders)
        list.push_back({ { "path", kept.path }, { "recursive", kept.recursive } });
    // Folders are checked to be UTF-8 before they are kept; never throw here all the same.
    auto text = nlohmann::json { { "folders", list } }.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

    shell::GErrorSlot error;
    // Written to a temporary file, synced and renamed over the old one, mode 0600.
    if (!g_file_set_contents_full(m_path.c_str(), text.data(), static_cast<gssize>(text.size()), G_FILE_SET_CONTENTS_CONSISTENT, 0600, error.out()))
        return make_error("cannot save the folder list " + m_path + ": " + error.message());
    return {};
}

} // namespace quill::plugins

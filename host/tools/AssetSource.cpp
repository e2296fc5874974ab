#include "AssetSource.h"

#include "SourceWriter.h"
#include "context/PathHash.h"

#include <algorithm>
#include <brotli/encode.h>
#include <fstream>
#include <glib.h>
#include <iterator>
#include <map>
#include <set>

namespace quill::tools {

namespace fs = std::filesystem;

Result<std::vector<PageFile>> read_page_files(fs::path const& frontend_dir)
{
    std::error_code error;
    if (!fs::is_directory(frontend_dir, error))
        return make_error("the front-end folder " + frontend_dir.string() + " does not exist; build the page first");
    std::vector<PageFile> files;
    for (auto it = fs::recursive_directory_iterator(frontend_dir, error); !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file())
            continue;
        std::ifstream stream(it->path(), std::ios::binary);
        if (!stream)
            return make_error("could not read " + it->path().string());
        PageFile file;
        file.path = "/" + fs::relative(it->path(), frontend_dir).generic_string();
        file.content.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
        files.push_back(std::move(file));
    }
    if (error)
        return make_error("could not list " + frontend_dir.string() + ": " + error.message());
    std::ranges::sort(files, {}, &PageFile::path);
    return files;
}

Result<PerfectHashLayout> layout_perfect_hash(std::vector<std::string> const& paths)
{
    PerfectHashLayout layout;
    auto const count = std::uint32_t(paths.size());
    if (count == 0)
        return layout;
    auto const buckets = std::max<std::uint32_t>(1, (count + 3) / 4);
    for (std::uint64_t attempt = 1; attempt <= 64; ++attempt) {
        layout.key = context::mix64(attempt);
        std::vector<context::PathHashes> hashes;
        for (auto const& path : paths)
            hashes.push_back(context::hash_path(layout.key, path));
        std::vector<std::vector<std::size_t>> members(buckets);
        for (std::size_t index = 0; index < paths.size(); ++index)
            members[hashes[index].bucket % buckets].push_back(index);
        std::vector<std::uint32_t> by_size(buckets);
        for (std::uint32_t bucket = 0; bucket < buckets; ++bucket)
            by_size[bucket] = bucket;
        std::ranges::stable_sort(by_size, [&](auto a, auto b) { return members[a].size() > members[b].size(); });

        layout.displacements.assign(std::size_t(buckets) * 2, 0);
        std::vector<std::ptrdiff_t> slots(count, -1);
        bool placed_all = true;
        for (auto bucket : by_size) {
            if (members[bucket].empty())
                continue;
            bool placed = false;
            for (std::uint32_t d1 = 0; d1 < count && !placed; ++d1) {
                for (std::uint32_t d2 = 0; d2 < count && !placed; ++d2) {
                    std::vector<std::uint32_t> chosen;
                    for (auto index : members[bucket]) {
                        auto slot = context::perfect_hash_slot(hashes[index], d1, d2, count);
                        if (slots[slot] != -1 || std::ranges::find(chosen, slot) != chosen.end())
                            break;
                        chosen.push_back(slot);
                    }
                    if (chosen.size() != members[bucket].size())
                        continue;
                    for (std::size_t i = 0; i < chosen.size(); ++i)
                        slots[chosen[i]] = std::ptrdiff_t(members[bucket][i]);
                    layout.displacements[2 * bucket] = d1;
                    layout.displacements[2 * bucket + 1] = d2;
                    placed = true;
                }
            }
            if (!placed) {
                placed_all = false;
                break;
            }
        }
        if (!placed_all)
            continue;
        layout.order.assign(slots.begin(), slots.end());
        return layout;
    }
    return make_error("could not lay out a perfect-hash table for " + std::to_string(count) + " paths");
}

namespace {

Result<std::vector<std::uint8_t>> brotli_compress(std::vector<std::uint8_t> const& content)
{
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(content.size()) + 16);
    std::size_t size = out.size();
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, content.size(), content.data(), &size, out.data()))
        return make_error("Brotli compression failed");
    out.resize(size);
    return out;
}

} // namespace

Result<std::string> generate_asset_source(fs::path const& frontend_dir)
{
    auto files = QUILL_TRY(read_page_files(frontend_dir));
    std::vector<std::string> paths;
    for (auto const& file : files)
        paths.push_back(file.path);
    auto layout = QUILL_TRY(layout_perfect_hash(paths));

    std::string out;
    out += "// Generated from the page build; do not edit.\n";
    out += "#include \"context/CompiledConfig.h\"\n\n";
    out += "namespace quill::context::generated {\n\nnamespace {\n\n";
    for (std::size_t index = 0; index < files.size(); ++index) {
        auto stream = QUILL_TRY(brotli_compress(files[index].content));
        out += "// " + files[index].path + " (" + std::to_string(files[index].content.size()) + " bytes)\n";
        out += "constexpr std::uint8_t stream_" + std::to_string(index) + "[] = " + cpp_byte_list(stream) + ";\n\n";
    }
    if (!files.empty()) {
        out += "constexpr shell::AssetEntry asset_entries[] = {\n";
        for (auto index : layout.order)
            out += "    { " + cpp_string_view(files[index].path) + ", { stream_" + std::to_string(index) + ", sizeof stream_" + std::to_string(index) + " } },\n";
        out += "};\n\nconstexpr std::uint32_t asset_displacements[] = {";
        for (auto value : layout.displacements)
            out += " " + std::to_string(value) + ",";
        out += " };\n\n";
    }
    std::vector<std::string> hashes;
    for (auto const& file : files) {
        if (file.path.ends_with(".js"))
            hashes.push_back(script_hash_text(file.content)); // files are already in byte order of paths
    }
    if (!hashes.empty()) {
        out += "constexpr shell::ScriptHash script_hashes[] = {\n";
        for (auto const& hash : hashes)
            out += "    { shell::ScriptHash::Kind::Script, " + cpp_string_view(hash) + " },\n";
        out += "};\n\n";
    }
    out += "} // namespace\n\n";
    out += "extern EmbeddedAssets const embedded_assets;\n";
    out += "EmbeddedAssets const embedded_assets = {\n";
    if (files.empty())
        out += "    { 0, {}, {} },\n";
    else
        out += "    { " + std::to_string(layout.key) + "ULL, asset_displacements, asset_entries },\n";
    out += hashes.empty() ? "    {},\n" : "    script_hashes,\n";
    out += "    { 0, {}, {} }, // no page has script hashes of its own\n";
    out += "};\n\n} // namespace quill::context::generated\n";
    return out;
}

} // namespace quill::tools

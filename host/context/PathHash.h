#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace quill::context {

// The three numbers one keyed hash of a path gives a perfect-hash table: the bucket selector and
// the two factors its displacement pair combines. Shared by the generator and the lookups.
struct PathHashes {
    std::uint32_t bucket;
    std::uint32_t f1;
    std::uint32_t f2;
};

constexpr std::uint64_t mix64(std::uint64_t value)
{
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
    return value ^ (value >> 31);
}

constexpr PathHashes hash_path(std::uint64_t key, std::string_view path)
{
    std::uint64_t state = 0xcbf29ce484222325ULL ^ key;
    for (char c : path) {
        state ^= std::uint8_t(c);
        state *= 0x100000001b3ULL;
    }
    state ^= path.size();
    std::uint64_t first = mix64(state);
    std::uint64_t second = mix64(state + 0x9e3779b97f4a7c15ULL);
    return { std::uint32_t(first >> 32), std::uint32_t(first), std::uint32_t(second) };
}

// The slot a path's hashes lead to under one displacement pair (unsigned 32-bit arithmetic).
constexpr std::uint32_t perfect_hash_slot(PathHashes const& hashes, std::uint32_t d1, std::uint32_t d2, std::uint32_t entry_count)
{
    return (d2 + hashes.f1 * d1 + hashes.f2) % entry_count;
}

// A table laid out at build time: one hash of a path leads to exactly one entry, and one
// byte-for-byte comparison of the path decides. No probing, no case folding.
template<typename Entry>
struct PerfectHashTable {
    std::uint64_t key { 0 };
    std::span<std::uint32_t const> displacements; // (d1, d2) per bucket
    std::span<Entry const> entries;

    Entry const* find(std::string_view path) const
    {
        if (entries.empty())
            return nullptr;
        auto hashes = hash_path(key, path);
        auto bucket = hashes.bucket % std::uint32_t(displacements.size() / 2);
        auto slot = perfect_hash_slot(hashes, displacements[2 * bucket], displacements[2 * bucket + 1], std::uint32_t(entries.size()));
        auto const& entry = entries[slot];
        return entry.path == path ? &entry : nullptr;
    }
};

} // namespace quill::context

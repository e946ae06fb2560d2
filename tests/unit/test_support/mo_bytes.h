#pragma once
// The bytes of an MO file, for tests that need whole and cut-off ones.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vorlane {

// Laid out as Babel writes one (header, the two tables, the ids, then the
// translations, each string ending in NUL), little-endian unless asked, with
// a hash table of `hash_size` words after the tables as GNU msgfmt adds one.
inline std::string mo_bytes(const std::vector<std::pair<std::string, std::string>>& messages, bool big_endian = false,
                            std::uint32_t hash_size = 0) {
    std::string out;
    auto put = [&](std::uint32_t word) {
        for (int i = 0; i < 4; ++i) {
            const int shift = big_endian ? 8 * (3 - i) : 8 * i;
            out.push_back(static_cast<char>((word >> shift) & 0xff));
        }
    };
    const auto count = static_cast<std::uint32_t>(messages.size());
    const std::uint32_t originals = 28;
    const std::uint32_t translations = originals + 8 * count;
    const std::uint32_t hash_offset = translations + 8 * count;
    const std::uint32_t ids_at = hash_offset + 4 * hash_size;
    std::string ids;
    std::string strs;
    for (const auto& message : messages) ids += message.first + '\0';
    for (const auto& message : messages) strs += message.second + '\0';
    for (std::uint32_t word : {0x950412deu, 0u, count, originals, translations, hash_size, hash_offset}) put(word);
    std::uint32_t at = ids_at;
    for (const auto& message : messages) {
        put(static_cast<std::uint32_t>(message.first.size()));
        put(at);
        at += static_cast<std::uint32_t>(message.first.size()) + 1;
    }
    for (const auto& message : messages) {
        put(static_cast<std::uint32_t>(message.second.size()));
        put(at);
        at += static_cast<std::uint32_t>(message.second.size()) + 1;
    }
    for (std::uint32_t i = 0; i < hash_size; ++i) put(0);
    return out + ids + strs;
}

// A small MO file whose one translation is `text`.
inline std::string mo_bytes_translating(const std::string& text) { return mo_bytes({{"a", text}}); }

}  // namespace vorlane

/*
 * Decides whether bytes form a whole compiled MO catalog or could be the start of one. word_at
 * reads one 32-bit header word in little- or big-endian order; mo_file_complete reads the magic to
 * choose the order, then checks that the header, both string tables, the hash table and every
 * string with its NUL lie within the bytes. mo_file_prefix only compares up to four leading bytes
 * against the magic in both orders.
 */
#include "util/mo_file.h"

#include <cstdint>

namespace vorlane {

namespace {

constexpr std::uint32_t kMagic = 0x950412de;
constexpr std::uint32_t kSwappedMagic = 0xde120495;
// The header is seven 32-bit words (28 bytes); anything shorter cannot be whole.
constexpr std::uint64_t kHeaderSize = 7 * 4;

// The 32-bit word at `offset` in the file's byte order; the caller has
// checked that it lies within the bytes.
std::uint32_t word_at(std::string_view bytes, std::uint64_t offset, bool big_endian) {
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i) {
        const auto byte =
            static_cast<unsigned char>(bytes[static_cast<std::size_t>(offset) + static_cast<std::size_t>(i)]);
        // Little-endian puts byte i at bit 8*i, big-endian shifts earlier bytes up: bytes 01 02 03
        // 04 read as 0x04030201 or 0x01020304.
        word = big_endian ? (word << 8) | byte : word | (static_cast<std::uint32_t>(byte) << (8 * i));
    }
    return word;
}

}  // namespace

bool mo_file_complete(std::string_view bytes) {
    const std::uint64_t size = bytes.size();
    if (size < kHeaderSize) return false;
    const std::uint32_t magic = word_at(bytes, 0, false);
    if (magic != kMagic && magic != kSwappedMagic) return false;
    // The magic is always read little-endian, so a big-endian file shows up as the swapped value.
    const bool big_endian = magic == kSwappedMagic;
    const std::uint64_t count = word_at(bytes, 8, big_endian);
    const std::uint64_t originals = word_at(bytes, 12, big_endian);
    const std::uint64_t translations = word_at(bytes, 16, big_endian);
    const std::uint64_t hash_size = word_at(bytes, 20, big_endian);
    const std::uint64_t hash_offset = word_at(bytes, 24, big_endian);
    // 64-bit sums of 32-bit words: none overflows.
    if (originals + count * 8 > size || translations + count * 8 > size) return false;
    if (hash_size != 0 && hash_offset + hash_size * 4 > size) return false;
    for (const std::uint64_t table : {originals, translations}) {
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint64_t length = word_at(bytes, table + i * 8, big_endian);
            const std::uint64_t offset = word_at(bytes, table + i * 8 + 4, big_endian);
            // The NUL at offset+length must exist, hence >=: length 3 at offset 10 needs byte 13
            // to be NUL, so at least 14 bytes.
            if (offset + length >= size || bytes[static_cast<std::size_t>(offset + length)] != '\0') return false;
        }
    }
    return true;
}

bool mo_file_prefix(std::string_view bytes) {
    // Empty input leaves the loop below with nothing to compare, so it counts as a prefix.
    const std::string_view start = bytes.substr(0, 4);
    for (const bool big_endian : {false, true}) {
        bool matches = true;
        for (std::size_t i = 0; i < start.size(); ++i) {
            // The shift picks the byte of the magic that file byte i must equal in each byte
            // order.
            const int shift = big_endian ? 8 * (3 - static_cast<int>(i)) : 8 * static_cast<int>(i);
            matches = matches && static_cast<unsigned char>(start[i]) == ((kMagic >> shift) & 0xff);
        }
        if (matches) return true;
    }
    return false;
}

}  // namespace vorlane

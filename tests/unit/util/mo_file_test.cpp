/*
 * Checks two recognisers for compiled gettext catalogs built by mo_bytes. mo_file_complete accepts
 * only a whole, consistent file. mo_file_prefix accepts any leading part of such a file, down to
 * the empty string, and rejects text that cannot start one.
 */
#include "util/mo_file.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "test_support/mo_bytes.h"

namespace vorlane {
namespace {

// The empty msgid and the empty translation of "Empty" cover zero-length strings at both ends of
// the tables.
const std::vector<std::pair<std::string, std::string>> kMessages = {
    {"", "Content-Type: text/plain; charset=UTF-8\n"}, {"Good morning", "Guten Morgen"}, {"Empty", ""}};

TEST(MoFileComplete, AWholeFileIsCompleteAndEveryProperPrefixIsNot) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"little-endian, as Babel writes it", mo_bytes(kMessages)},
        {"big-endian", mo_bytes(kMessages, true)},
        {"with a hash table", mo_bytes(kMessages, false, 5)},
        {"no messages at all", mo_bytes({})},
        {"the last translation empty", mo_bytes({{"a", "b"}, {"c", ""}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(mo_file_complete(c.bytes));
        // Every shorter cut, from zero bytes to one short of the end, must be rejected, so even
        // the final byte decides completeness.
        for (std::size_t size = 0; size < c.bytes.size(); ++size) {
            EXPECT_FALSE(mo_file_complete(std::string_view(c.bytes).substr(0, size))) << size;
        }
    }
}

TEST(MoFileComplete, RefusesWhatIsNoMoFile) {
    std::string bad_magic = mo_bytes(kMessages);
    bad_magic[0] = 'x';
    std::string missing_nul = mo_bytes({{"a", "b"}});
    // Overwriting only the last byte must be enough to reject the file.
    missing_nul.back() = 'z';
    // A count so large that its tables cannot fit (and must not be walked).
    std::string huge_count = mo_bytes(kMessages);
    // Setting all four bytes to 0xff gives 4294967295 whichever byte order is read.
    huge_count[8] = huge_count[9] = huge_count[10] = huge_count[11] = '\xff';
    std::string hash_outside = mo_bytes(kMessages);
    hash_outside[20] = '\x7f';
    // The plain-text catalog source at the end is rejected as well.
    for (const std::string& bytes : {bad_magic, missing_nul, huge_count, hash_outside, std::string("msgid \"\"\n")}) {
        EXPECT_FALSE(mo_file_complete(bytes));
    }
}

TEST(MoFilePrefix, TellsTheStartOfAnMoFileFromOtherText) {
    const std::string little = mo_bytes(kMessages);
    const std::string big = mo_bytes(kMessages, true);
    for (const std::string& bytes : {little, big}) {
        // size runs up to and including the full length, so both the empty string and the whole
        // file count as prefixes.
        for (std::size_t size = 0; size <= bytes.size(); ++size) {
            EXPECT_TRUE(mo_file_prefix(std::string_view(bytes).substr(0, size))) << size;
        }
    }
    for (const std::string& bytes :
         {std::string("version https://git-lfs.github.com/spec/v1\n"), std::string("msgid \"\"\n"),
          std::string("\xde\x12\x04\x96"), std::string("\x95\x12"), std::string("\xde\x13")}) {
        EXPECT_FALSE(mo_file_prefix(bytes)) << bytes;
    }
}

}  // namespace
}  // namespace vorlane

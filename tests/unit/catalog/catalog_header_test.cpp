/*
 * Checks catalog_header, which picks a catalog's header: the first entry that is not obsolete and
 * has an empty msgid, or null when there is none. It is called both on a vector of entries and on
 * a vector of pointers, and both calls must return the same entry address. Also checks
 * catalog_header_text, which joins a header's msgstr forms.
 */
#include "catalog/catalog_header.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support/catalog_entries.h"

namespace vorlane {
namespace {

// Makes a German entry of domain "messages" in de.po; only the msgid, the forms and the obsolete
// flag vary between cases.
CatalogEntry message(std::string msgid, std::vector<std::string> msgstr, bool obsolete = false) {
    CatalogEntry entry = make_catalog_entry("de", "messages", std::move(msgid), std::move(msgstr), "de.po");
    entry.obsolete = obsolete;
    return entry;
}

TEST(CatalogHeader, FirstNonObsoleteEntryWithAnEmptyMsgid) {
    const std::string plural = "Plural-Forms: nplurals=2; plural=(n != 1);\n";
    const struct {
        const char* name;
        std::vector<CatalogEntry> entries;
        int header;  // index of the header entry; -1 for none
        std::string text;
    } cases[] = {
        {"none", {message("a", {"A"})}, -1, ""},
        {"empty file", {}, -1, ""},
        {"first entry", {message("", {plural}), message("a", {"A"})}, 0, plural},
        {"after a message", {message("a", {"A"}), message("", {plural})}, 1, plural},
        {"obsolete header first", {message("", {""}, true), message("", {plural})}, 1, plural},
        {"only an obsolete header", {message("", {""}, true), message("a", {"A"})}, -1, ""},
        {"the first of two", {message("", {"Language: de\n"}), message("", {plural})}, 0, "Language: de\n"},
        {"without a form", {message("", {}), message("", {plural})}, 0, ""},
        {"forms joined", {message("", {"Language: de\n", plural})}, 0, "Language: de\n" + plural},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected answer is an address inside c.entries. The pointer overload must return
        // that same address, so it hands back the pointers it was given rather than pointing at
        // copies.
        const CatalogEntry* expected = c.header < 0 ? nullptr : &c.entries[static_cast<std::size_t>(c.header)];
        EXPECT_EQ(catalog_header(c.entries), expected);
        const std::vector<const CatalogEntry*> pointers = entry_pointers(c.entries);
        EXPECT_EQ(catalog_header(pointers), expected);
        if (expected != nullptr) {
            // A header with no msgstr form gives an empty text ("without a form"), and two forms
            // are concatenated with nothing added between them ("forms joined").
            EXPECT_EQ(catalog_header_text(*expected), c.text);
        }
    }
}

}  // namespace
}  // namespace vorlane

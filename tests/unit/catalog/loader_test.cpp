/*
 * Tests the catalog loader, which turns PO text or files into CatalogEntry lists. They cover the
 * golden fixture, header detection, error messages with path and line, obsolete entries, the lines
 * given to repeated ids, string unescaping, the entry line scan, and multi-file loading with
 * editor text. Tests compare whole entry lists against lists built with the local entry helper and
 * then adjusted field by field. The PrintTo overload formats every field, so a mismatch shows
 * which field differs.
 */
#include "catalog/loader.h"

#include <gtest/gtest.h>

#include "test_support/catalog_entries.h"

#include <fmt/format.h>

#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "test_support/temp_dir.h"
#include "util/file_io.h"

namespace vorlane {

// Readable failure output for entry lists.
void PrintTo(const CatalogEntry& e, std::ostream* os) {
    *os << fmt::format("{{line {} msgid '{}' ctxt {} plural {} msgstr [{}] fuzzy {} obsolete {} {} {} {}}}", e.line,
                       e.msgid, e.msgctxt ? "'" + *e.msgctxt + "'" : "none",
                       e.msgid_plural ? "'" + *e.msgid_plural + "'" : "none", fmt::join(e.msgstr, "|"), e.fuzzy,
                       e.obsolete, e.locale, e.domain, e.path->string());
}

namespace {

namespace fs = std::filesystem;

// The fixture is both the file under test and the path stamped into every expected entry built by
// entry().
const fs::path kGolden = fs::path(VORLANE_FIXTURES) / "catalog" / "golden.po";

// Builds an expected entry with locale "de" and domain "messages"; callers then set fuzzy,
// msgctxt, msgid_plural or obsolete on the returned copy.
CatalogEntry entry(std::string msgid, std::vector<std::string> msgstr, std::uint32_t line) {
    return make_catalog_entry("de", "messages", std::move(msgid), std::move(msgstr), kGolden, line);
}

// Entries come in order of their key's first occurrence, not strictly by line. The repeats of
// "Save" at 37 and 46 follow its first at 27, before "%d file" at 30, and obsolete entries come
// last.
TEST(CatalogLoader, GoldenFileYieldsEveryEntryInOrder) {
    auto loaded = load_catalog_file(kGolden, "de", "messages");
    ASSERT_TRUE(loaded) << loaded.error().message();

    std::vector<CatalogEntry> expected;
    expected.push_back(entry("",
                             {"Project-Id-Version: demo 1.0\nLanguage: de\n"
                              "Plural-Forms: nplurals=3; plural=(n==1 ? 0 : n==2 ? 1 : 2);\n"},
                             1));
    auto hello = entry("Hello %s", {"Hallo %s"}, 12);
    hello.fuzzy = true;  // "python-format, fuzzy"
    expected.push_back(hello);
    expected.push_back(entry("Close", {"Schließen"}, 16));  // "fuzzy-ish" is not fuzzy
    expected.push_back(entry("Open", {"Öffnen"}, 20));  // msgctxt "" is no context
    auto menu = entry("Open", {"Öffnen (Menü)"}, 24);
    menu.msgctxt = "menu";
    expected.push_back(menu);
    // Written three times: an entry per occurrence, each with the last
    // content (and its flags).
    auto save = entry("Save", {"Ablegen"}, 27);
    save.fuzzy = true;
    expected.push_back(save);
    save.line = 37;
    expected.push_back(save);
    save.line = 46;
    expected.push_back(save);
    // Three forms, matching nplurals=3 in the fixture's header.
    auto files = entry("%d file", {"%d Datei", "%d Dateien", "%d Dateien (viele)"}, 30);
    files.msgid_plural = "%d files";
    expected.push_back(files);
    // The \t and \n escapes arrive decoded as real tab and newline bytes.
    expected.push_back(entry("Multi line", {"Mehr\tzeilig\n"}, 40));
    // Obsolete entries carry one empty msgstr, whatever translation the file gave them.
    auto old = entry("Old message", {""}, 49);
    old.obsolete = true;
    expected.push_back(old);
    auto gone = entry("Gone", {""}, 54);  // the obsolete context is not kept
    gone.obsolete = true;
    expected.push_back(gone);

    EXPECT_EQ(*loaded, expected);
}

// The same text loaded with an empty locale, as for a template, still gives all 12 entries. Each
// carries the empty locale and the given path rather than the fixture's.
TEST(CatalogLoader, TextAndFileLoadsAgreeAndTemplatesHaveNoLocale) {
    auto text = read_file(kGolden);
    ASSERT_TRUE(text);
    auto from_text = load_catalog_text(*text, "x/messages.pot", "", "messages");
    ASSERT_TRUE(from_text) << from_text.error().message();
    ASSERT_EQ(from_text->size(), 12u);
    for (const auto& e : *from_text) {
        EXPECT_EQ(e.locale, "");
        EXPECT_EQ(e.path, fs::path("x/messages.pot"));
    }
}

struct RetryCase {
    const char* name;
    std::string text;
    bool has_header;
    std::vector<std::pair<std::string, std::uint32_t>> messages;  // msgid and line, after the header
    const char* error;  // expected error text after "PATH: ", or nullptr
};

TEST(CatalogLoader, HeaderRetryTable) {
    // Only a first entry with msgid "" and a non-empty msgstr counts as a header. An empty-msgstr
    // header and a msgid "" after the first message both yield no entry, and a bad escape fails at
    // its own line.
    const std::vector<RetryCase> cases = {
        {"no header",
         "# c\nmsgid \"a\"\nmsgstr \"A\"\n\nmsgid \"b\"\nmsgstr \"\"\n",
         false,
         {{"a", 2}, {"b", 5}},
         nullptr},
        {"header with empty msgstr",
         "msgid \"\"\nmsgstr \"\"\n\nmsgid \"a\"\nmsgstr \"A\"\n",
         false,
         {{"a", 4}},
         nullptr},
        {"header after the first message",
         "msgid \"a\"\nmsgstr \"A\"\n\nmsgid \"\"\nmsgstr \"Language: de\\n\"\n",
         false,
         {{"a", 1}},
         nullptr},
        {"empty text", "", false, {}, nullptr},
        {"only comments and blank lines", "# nothing\n\n#, fuzzy\n", false, {}, nullptr},
        // A first msgid "" continued by text is a message, not a header.
        {"msgid \"\" continued by text", "msgid \"\"\n\"Hello\"\nmsgstr \"Hallo\"\n", false, {{"Hello", 1}}, nullptr},
        {"headerless with a bad escape",
         "msgid \"a\"\nmsgstr \"A\"\n\nmsgid \"b\\q\"\nmsgstr \"B\"\n",
         false,
         {},
         "line 4: invalid escape sequence \\q"},
        {"header present",
         "msgid \"\"\nmsgstr \"Language: de\\n\"\n\nmsgid \"a\"\nmsgstr \"A\"\n",
         true,
         {{"a", 4}},
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto loaded = load_catalog_text(c.text, "de/LC_MESSAGES/m.po", "de", "m");
        if (c.error != nullptr) {
            ASSERT_FALSE(loaded);
            // The message is the path passed in, then ": ", then the expected reason.
            EXPECT_EQ(loaded.error().message(), std::string("de/LC_MESSAGES/m.po: ") + c.error);
            continue;
        }
        ASSERT_TRUE(loaded) << loaded.error().message();
        // Skips the header when one is expected, so got holds only the messages that follow.
        std::size_t first = 0;
        if (c.has_header) {
            ASSERT_FALSE(loaded->empty());
            EXPECT_EQ(loaded->front().msgid, "");
            EXPECT_EQ(loaded->front().line, 1u);
            first = 1;
        }
        std::vector<std::pair<std::string, std::uint32_t>> got;
        for (std::size_t i = first; i < loaded->size(); ++i) got.emplace_back((*loaded)[i].msgid, (*loaded)[i].line);
        EXPECT_EQ(got, c.messages);
    }
}

// A failure's message is what `check` prints; its line places the fault in
// the text as given, and is 0 when the cause names none.
TEST(CatalogLoader, FailuresNameThePathAndTheLine) {
    TempDir dir;
    fs::path missing = dir.path() / "de" / "LC_MESSAGES" / "none.po";
    auto not_found = load_catalog_file(missing, "de", "none");
    ASSERT_FALSE(not_found);
    // A missing file has no place in any text: the message starts with the path and ": ", the line
    // is 0, and cause() is the bare reason with no "line N: " prefix.
    EXPECT_EQ(not_found.error().message().rfind(missing.string() + ": ", 0), 0u) << not_found.error().message();
    EXPECT_EQ(not_found.error().line, 0u);
    EXPECT_EQ(not_found.error().cause(), not_found.error().reason);

    fs::path latin1 =
        dir.write("de/LC_MESSAGES/latin1.po", "msgid \"\"\nmsgstr \"X\"\n\nmsgid \"\xe4\"\nmsgstr \"\"\n");
    auto bad_utf8 = load_catalog_file(latin1, "de", "latin1");
    ASSERT_FALSE(bad_utf8);
    EXPECT_EQ(bad_utf8.error().message(), latin1.string() + ": stream did not contain valid UTF-8");
    EXPECT_EQ(bad_utf8.error().line, 0u);

    struct Case {
        const char* name;
        std::string text;
        std::uint32_t line;
        const char* reason;
    };
    const Case cases[] = {
        {"ends inside an entry", "msgid \"\"\nmsgstr \"X\"\n\nmsgid \"a\"\n", 4,
         "the text ends inside an entry (msgstr missing)"},
        {"unterminated string", "msgid \"\"\nmsgstr \"X\"\n\nmsgid \"a\nmsgstr \"\"\n", 4, "unterminated string"},
        {"a keyword without its string, no header", "msgid \"a\"\nmsgstr \"A\"\n\nmsgid\nmsgstr \"\"\n", 4,
         "a quoted string was expected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto from_text = load_catalog_text(c.text, "p.po", "de", "p");
        ASSERT_FALSE(from_text);
        // message() is path, line and reason; cause() is the same without the path.
        EXPECT_EQ(from_text.error(), (CatalogLoadError{"p.po", c.line, c.reason}));
        EXPECT_EQ(from_text.error().message(), "p.po: line " + std::to_string(c.line) + ": " + c.reason);
        EXPECT_EQ(from_text.error().cause(), "line " + std::to_string(c.line) + ": " + c.reason);

        // The same text through the file loader gives an equal error, except that the path is the
        // written file's.
        const fs::path file = dir.write("de/LC_MESSAGES/p.po", c.text);
        auto from_file = load_catalog_file(file, "de", "p");
        ASSERT_FALSE(from_file);
        EXPECT_EQ(from_file.error(), (CatalogLoadError{file.string(), c.line, c.reason}));
    }
}

TEST(CatalogLoader, ObsoleteEntries) {
    const std::string text =
        "msgid \"\"\nmsgstr \"X\"\n\n"
        "#~ msgid \"\"\n#~ \"continued\"\n#~ msgstr \"\"\n\n"  // empty first string: no entry
        "#~ msgid \"a\"\n#~ msgstr \"A\"\n"
        "#~ msgid \"a\"\n#~ msgstr \"A2\"\n\n"  // repeated ids give their own entries
        "#~msgid \"b\"\n#~\"c\"\n#~ #~ \"d\"\n";  // "#~ #~" continues nothing
    // Expected: "a" twice, at 8 and 10. "bc" is at 13, joined from "#~msgid" with no space and the
    // "#~\"c\"" continuation. The first obsolete block has an empty first string, so it gives no
    // entry even though a continuation follows.
    auto loaded = load_catalog_text(text, "t.po", "de", "t");
    ASSERT_TRUE(loaded) << loaded.error().message();
    std::vector<std::pair<std::string, std::uint32_t>> got;
    for (const auto& e : *loaded) {
        if (!e.obsolete) continue;
        // Each obsolete entry has exactly one empty msgstr and no plural id.
        EXPECT_EQ(e.msgstr, std::vector<std::string>{""});
        EXPECT_FALSE(e.msgid_plural);
        got.emplace_back(e.msgid, e.line);
    }
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::uint32_t>>{{"a", 8}, {"a", 10}, {"bc", 13}}));
}

TEST(CatalogLoader, DuplicateLinesIgnoreObsoleteBlocks) {
    // The second "a" inside an obsolete block (no blank line after "#~") is not
    // a second occurrence, while the line map still sees it.
    const std::string text =
        "msgid \"\"\nmsgstr \"X\"\n\n"
        "msgid \"a\"\nmsgstr \"A\"\n\n"
        "#~ msgid \"old\"\n#~ msgstr \"\"\nmsgid \"b\"\nmsgstr \"B\"\n";
    auto loaded = load_catalog_text(text, "t.po", "de", "t");
    ASSERT_TRUE(loaded) << loaded.error().message();
    std::vector<std::pair<std::string, std::uint32_t>> got;
    for (const auto& e : *loaded) got.emplace_back(e.msgid, e.line);
    // Obsolete "old" at 7 lists after "b" at 9, as obsolete entries always come after the live
    // ones.
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::uint32_t>>{{"", 1}, {"a", 4}, {"b", 9}, {"old", 7}}));

    // A "#~" line inside an entry hides the msgid from the occurrence scan
    // only: the key keeps its line and is not counted twice.
    const std::string hidden =
        "msgid \"\"\nmsgstr \"X\"\n\n"
        "msgctxt \"c\"\n#~ msgid \"x\"\nmsgid \"a\"\nmsgstr \"1\"\n\n"
        "msgctxt \"c\"\nmsgid \"a\"\nmsgstr \"2\"\n";
    auto hidden_loaded = load_catalog_text(hidden, "t.po", "de", "t");
    ASSERT_TRUE(hidden_loaded) << hidden_loaded.error().message();
    ASSERT_EQ(hidden_loaded->size(), 3u);  // header, "a", obsolete "x"
    EXPECT_EQ((*hidden_loaded)[1].line, 6u);
    EXPECT_EQ((*hidden_loaded)[1].msgctxt, std::optional<std::string>("c"));
    EXPECT_EQ((*hidden_loaded)[1].msgstr, std::vector<std::string>{"2"});
}

TEST(CatalogLoader, EveryOccurrenceOfAnIdKeepsItsOwnLine) {
    using Lines = std::vector<std::tuple<std::string, std::optional<std::string>, std::uint32_t>>;
    // Returns (msgid, plural id, line) for each entry. A failed load records a test failure and
    // gives an empty list, so the comparison fails too.
    auto lines_of = [](const std::string& text) {
        Lines lines;
        auto loaded = load_catalog_text(text, "t.po", "de", "t");
        EXPECT_TRUE(loaded) << loaded.error().message();
        if (!loaded) return lines;
        for (const auto& e : *loaded) lines.emplace_back(e.msgid, e.msgid_plural, e.line);
        return lines;
    };
    const std::string header = "msgid \"\"\nmsgstr \"X\"\n\n";  // lines 1 to 3
    // One id with two plural ids (and without one): the parser keeps three
    // messages, each at its own line, the repeated one twice.
    EXPECT_EQ(lines_of(header + "msgid \"f\"\nmsgid_plural \"fs\"\nmsgstr[0] \"a\"\nmsgstr[1] \"b\"\n\n"  // 4
                                "msgid \"f\"\nmsgid_plural \"gs\"\nmsgstr[0] \"c\"\nmsgstr[1] \"d\"\n\n"  // 9
                                "msgid \"f\"\nmsgstr \"e\"\n\n"  // 14
                                "msgid \"f\"\nmsgid_plural \"fs\"\nmsgstr[0] \"g\"\nmsgstr[1] \"h\"\n"),  // 17
              (Lines{{"", std::nullopt, 1}, {"f", "fs", 4}, {"f", "fs", 17}, {"f", "gs", 9}, {"f", std::nullopt, 14}}));
    // The same through the line scan (a blank line inside an id makes the
    // parser's lines untrusted): four occurrences, four entries.
    EXPECT_EQ(lines_of(header + "msgid \"s\"\nmsgstr \"1\"\n\nmsgid \"s\"\nmsgstr \"2\"\n\n"  // 4, 7
                                "msgid \"s\"\nmsgstr \"3\"\n\nmsgid \"t\"\n\n\"\"\nmsgstr \"4\"\n\n"  // 10, 13
                                "msgid \"s\"\nmsgstr \"5\"\n"),  // 18
              (Lines{{"", std::nullopt, 1},
                     {"s", std::nullopt, 4},
                     {"s", std::nullopt, 7},
                     {"s", std::nullopt, 10},
                     {"s", std::nullopt, 18},
                     {"t", std::nullopt, 13}}));
}

// Text outside the quotes is dropped, and known escapes are decoded. Unknown escapes such as \q
// stay verbatim, backslash included. A backslash right before the closing quote stays a literal
// backslash. Text with no opening or no closing quote gives "".
TEST(CatalogLoader, UnescapePoStringTable) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"  \"abc\"  ", "abc"},
        {"\"a\\nb\\tc\\r\\\\\\\"\"", "a\nb\tc\r\\\""},
        {"\"\\q\\x\"", "\\q\\x"},
        {"\"ends with \\\"", "ends with \\"},
        {"abc", ""},
        {"\"", ""},
        {"\"open", ""},
        {"", ""},
        {"\xc2\xa0\"nbsp\"\xe3\x80\x80", "nbsp"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(unescape_po_string(input), expected) << input;
}

TEST(CatalogLoader, ScanPoEntryLines) {
    const std::string text =
        "msgid \"\"\nmsgstr \"X\"\n"
        "msgctxt \"c\"\n\"tx\"\nmsgid \"a\"\nmsgstr \"\"\n"  // context "ctx", line 5
        "msgid \"a\"\nmsgstr \"\"\n"  // no context, line 7
        "  msgid msgid \"b\"\n\"2\"\nmsgid_plural \"bs\"\n"  // repeated keyword, line 9
        "msgctxt \"lost\"\n\nmsgid \"d\"\n"  // blank line clears the context
        "msgid \"a\"\n"  // second occurrence keeps line 7
        "#~ msgid \"old\"\n";
    // The map has one line per (msgid, context) key. Continuations append to the current field
    // ("c"+"tx", "b"+"2"), leading spaces before a keyword are allowed, msgid_plural is not part
    // of the key, and neither the header's empty msgid nor the "#~" line is recorded.
    LineMap map = scan_po_entry_lines(text);
    LineMap expected;
    expected[CatalogKey{"a", "ctx"}] = 5;
    expected[CatalogKey{"a", std::nullopt}] = 7;
    expected[CatalogKey{"b2", std::nullopt}] = 9;
    expected[CatalogKey{"d", std::nullopt}] = 14;
    EXPECT_EQ(map, expected);
}

// load_catalogs skips the stray file outside the <locale>/LC_MESSAGES layout and the missing file.
// It loads the second spelling of the de path only once, giving header plus "a" for de and for fr:
// 4 entries.
TEST(CatalogLoader, LoadCatalogsLoadsEachFileOnceAndPrefersEditorText) {
    TempDir dir;
    const std::string po = "msgid \"\"\nmsgstr \"X\"\n\nmsgid \"a\"\nmsgstr \"A\"\n";
    fs::path de = dir.write("locales/de/LC_MESSAGES/m.po", po);
    fs::path fr = dir.write("locales/fr/LC_MESSAGES/m.po", po);
    fs::path stray = dir.write("locales/m.po", po);  // outside the layout
    fs::path de_again = dir.path() / "locales/./de//LC_MESSAGES/m.po";

    auto entries = load_catalogs({de, stray, de_again, fr, dir.path() / "missing/LC_MESSAGES/m.po"});
    ASSERT_EQ(entries.size(), 4u);
    // The first spelling given is the path the entries keep.
    EXPECT_EQ(entries[0].path, de);
    // The locale comes from the directory above LC_MESSAGES, here fr for the second file's
    // entries.
    EXPECT_EQ(entries[2].locale, "fr");

    // Editor text wins; text that does not load falls back to the file.
    auto with_text = load_catalogs({de, fr}, [&](const fs::path& p) -> std::optional<std::string> {
        if (p == de) return std::string("msgid \"\"\nmsgstr \"X\"\n\nmsgid \"edited\"\nmsgstr \"E\"\n");
        if (p == fr) return std::string("msgid \"broken");
        return std::nullopt;
    });
    ASSERT_EQ(with_text.size(), 4u);
    // de's editor text replaces its file, so its second entry is "edited".
    EXPECT_EQ(with_text[1].msgid, "edited");
    // fr's editor text does not load, so fr falls back to its file's "a".
    EXPECT_EQ(with_text[3].msgid, "a");
}

}  // namespace
}  // namespace vorlane

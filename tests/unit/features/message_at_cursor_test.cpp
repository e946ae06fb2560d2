/*
 * Checks how message_at_cursor finds the message under a cursor, in source files and in catalogs.
 * Source cases mark the cursor with ^, extract calls with the Python or Jinja extractor and wrap
 * them in CursorDocument::source. Catalog cases load a .po text and wrap its entries in
 * CursorDocument::catalog, where the CatalogReach decides which lines answer. expect_found
 * compares each answer's msgid, context, the text its range covers and whether it carries a
 * literal kind.
 */
#include "features/message_at_cursor.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "catalog/loader.h"
#include "extract/jinja_extractor.h"
#include "extract/keywords.h"
#include "extract/python_extractor.h"
#include "test_support/catalog_entries.h"
#include "test_support/cursor_marker.h"

namespace vorlane {
namespace {

using test::take_cursor;

// What a case expects: the message's msgid and context, the range (as text
// cut out of the document), and whether a typed name is read as a literal.
struct Found {
    std::string msgid;
    std::optional<std::string> msgctxt = std::nullopt;
    std::optional<std::string> range_text = std::nullopt;
    // Compared only with whether literal_kind is set, never with its value.
    bool literal = false;
};

// The text a single-line range covers; "<multi-line>" otherwise.
std::string range_text(const std::string& text, const ByteRange& range) {
    // A multi-line range is not cut out, so a case expecting one names this marker instead.
    if (range.start.line != range.end.line) return "<multi-line>";
    std::size_t line_start = 0;
    for (std::uint32_t line = 0; line < range.start.line; ++line) line_start = text.find('\n', line_start) + 1;
    return text.substr(line_start + range.start.byte_column, range.end.byte_column - range.start.byte_column);
}

void expect_found(const std::optional<MessageAtCursor>& message, const std::optional<Found>& expected,
                  const std::string& text, const std::string& name) {
    // ASSERT leaves the helper on a presence mismatch, so the lines below never read an empty
    // optional; when both are empty the next line returns.
    ASSERT_EQ(message.has_value(), expected.has_value()) << name;
    if (!message) return;
    EXPECT_EQ(message->key.msgid, expected->msgid) << name;
    EXPECT_EQ(message->key.msgctxt, expected->msgctxt) << name;
    // A message without a range compares as nullopt, so a case that leaves range_text unset
    // expects no range.
    EXPECT_EQ(message->range ? std::optional<std::string>(range_text(text, *message->range)) : std::nullopt,
              expected->range_text)
        << name;
    EXPECT_EQ(message->literal_kind.has_value(), expected->literal) << name;
}

struct SourceCase {
    std::string name;
    SourceKind kind;
    std::string text;  // the cursor marked with ^
    std::optional<Found> found;
};

TEST(MessageAtCursor, SourceCallsByTheirMsgidArgument) {
    // The cursor counts from the opening quote through the last character before the closing
    // quote. Past that quote, before the opening one, on the callee, on the context or plural
    // argument, or on a name gives nothing. Jinja literals written side by side join into one
    // msgid whose range spans the whole run. A trans block body is found with no literal kind.
    const std::vector<SourceCase> cases = {
        {"on the opening quote", SourceKind::Python, "_(^'Hello')", Found{"Hello", {}, "'Hello'", true}},
        {"on the last character", SourceKind::Python, "_('Hello^')", Found{"Hello", {}, "'Hello'", true}},
        {"just past the closing quote", SourceKind::Python, "_('Hello'^)", std::nullopt},
        {"just before the opening quote", SourceKind::Python, "_^('Hello')", std::nullopt},
        {"on the callee", SourceKind::Python, "^_('Hello')", std::nullopt},
        {"context and msgid", SourceKind::Python, "pgettext('menu', 'Op^en')", Found{"Open", "menu", "'Open'", true}},
        {"on the context argument", SourceKind::Python, "pgettext('me^nu', 'Open')", std::nullopt},
        {"on the plural argument", SourceKind::Python, "ngettext('one', 'ma^ny', n)", std::nullopt},
        {"no literal msgid", SourceKind::Python, "_(na^me)", std::nullopt},
        {"second call on the line", SourceKind::Python, "_('a') + _('^b')", Found{"b", {}, "'b'", true}},
        {"a later line", SourceKind::Python, "x = 1\n_(\"Bye^\")\n", Found{"Bye", {}, "\"Bye\"", true}},
        {"after non-ASCII bytes", SourceKind::Python, "s = '\xc3\xbc'; _('\xc3\xa9^t\xc3\xa9')",
         Found{"\xc3\xa9t\xc3\xa9", {}, "'\xc3\xa9t\xc3\xa9'", true}},
        {"template expression", SourceKind::Jinja, "{{ _('Hi^') }}", Found{"Hi", {}, "'Hi'", true}},
        {"template run of literals", SourceKind::Jinja, "{{ _('Hi ' \"th^ere\") }}",
         Found{"Hi there", {}, "'Hi ' \"there\"", true}},
        {"trans block body: no literal", SourceKind::Jinja, "{% trans %}Hel^lo{% endtrans %}",
         Found{"Hello", {}, "Hello", false}},
    };
    // Built from an empty list, yet the cases expect _, pgettext and ngettext to be recognised.
    const KeywordMap keywords = build_keyword_map({});
    for (const SourceCase& c : cases) {
        std::string text = c.text;
        // take_cursor returns the marker's position; extraction and range_text then work on text
        // as it stands after that call.
        const BytePosition cursor = take_cursor(text);
        const std::vector<ExtractedCall> calls =
            c.kind == SourceKind::Python ? extract_python(text, keywords) : extract_jinja(text, keywords);
        const CursorDocument document = CursorDocument::source(text, calls, c.kind);
        // A source answers the same whatever a catalog line would reach.
        for (const CatalogReach reach :
             {CatalogReach::MsgidLines, CatalogReach::MsgidKeywordLine, CatalogReach::MsgidText}) {
            expect_found(message_at_cursor(document, cursor, reach), c.found, text, c.name);
        }
    }
}

TEST(MessageAtCursor, SourceWithoutALanguageFindsCallsButNoLiteral) {
    // With no SourceKind the call is still found with its range, but literal_kind stays empty.
    std::string text = "_('He^y')";
    const BytePosition cursor = take_cursor(text);
    const std::vector<ExtractedCall> calls = extract_python(text, build_keyword_map({}));
    expect_found(message_at_cursor(CursorDocument::source(text, calls, std::nullopt), cursor, CatalogReach::MsgidText),
                 Found{"Hey", {}, "'Hey'", false}, text, "no language");
}

// Line numbers in the comments are 0-based.
const std::string kCatalog =
    "msgid \"\"\n"  // 0: header
    "msgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n"
    "\n"
    "msgctxt \"menu\"\n"  // 3
    "msgid \"Open\"\n"  // 4
    "msgstr \"\xc3\x96"
    "ffnen\"\n"
    "\n"
    "msgid \"\"\n"  // 7: a multi-line msgid
    "\"Two\\n\"\n"  // 8
    "\"lines\"\n"  // 9
    "msgstr \"\"\n"  // 10
    "\n"
    "#~ msgid \"Old\"\n"  // 12: obsolete
    "#~ msgstr \"Alt\"\n";

struct CatalogCase {
    std::string name;
    CatalogReach reach;
    std::uint32_t line;
    std::optional<Found> found;
};

TEST(MessageAtCursor, CatalogLinesByReach) {
    const std::vector<CatalogCase> cases = {
        {"header keyword line", CatalogReach::MsgidLines, 0, std::nullopt},
        {"header for references", CatalogReach::MsgidKeywordLine, 0, std::nullopt},
        {"header for rename", CatalogReach::MsgidText, 0, std::nullopt},
        {"msgctxt line", CatalogReach::MsgidLines, 3, std::nullopt},
        {"msgid line: hover", CatalogReach::MsgidLines, 4, Found{"Open", "menu"}},
        {"msgid line: references", CatalogReach::MsgidKeywordLine, 4, Found{"Open", "menu"}},
        {"msgid line: rename", CatalogReach::MsgidText, 4, Found{"Open", "menu", "Open"}},
        {"msgstr line", CatalogReach::MsgidLines, 5, std::nullopt},
        {"multi-line msgid, keyword line: hover", CatalogReach::MsgidLines, 7, Found{"Two\nlines"}},
        {"multi-line msgid, second line: hover", CatalogReach::MsgidLines, 8, Found{"Two\nlines"}},
        {"multi-line msgid, past its text: hover", CatalogReach::MsgidLines, 9, std::nullopt},
        {"multi-line msgid, keyword line: references", CatalogReach::MsgidKeywordLine, 7, Found{"Two\nlines"}},
        {"multi-line msgid, continuation: references", CatalogReach::MsgidKeywordLine, 8, std::nullopt},
        {"multi-line msgid, keyword line holds \"\": rename", CatalogReach::MsgidText, 7, std::nullopt},
        {"obsolete entry: hover", CatalogReach::MsgidLines, 12, Found{"Old"}},
        {"obsolete entry: rename", CatalogReach::MsgidText, 12, std::nullopt},
        {"past the last line", CatalogReach::MsgidLines, 40, std::nullopt},
        {"past the last line: rename", CatalogReach::MsgidText, 40, std::nullopt},
    };
    const auto loaded = load_catalog_text(kCatalog, "/p/de/LC_MESSAGES/messages.po", "de", "messages");
    ASSERT_TRUE(loaded);
    // These pointers point into *loaded, which stays alive for the whole loop over the document.
    const std::vector<const CatalogEntry*> entries = entry_pointers(*loaded);
    const CursorDocument document = CursorDocument::catalog(kCatalog, entries);
    for (const CatalogCase& c : cases) {
        // The column never matters in a catalog.
        for (const std::uint32_t column : {0u, 9u}) {
            expect_found(message_at_cursor(document, {c.line, column}, c.reach), c.found, kCatalog, c.name);
        }
    }
}

TEST(MessageAtCursor, CatalogCarriesTheEntrysPlural) {
    const std::string text =
        "msgid \"file\"\n"
        "msgid_plural \"files\"\n"
        "msgstr[0] \"Datei\"\n"
        "msgstr[1] \"Dateien\"\n";
    const auto loaded = load_catalog_text(text, "/p/de/LC_MESSAGES/messages.po", "de", "messages");
    ASSERT_TRUE(loaded);
    const std::vector<const CatalogEntry*> entries = entry_pointers(*loaded);
    // The rename reach on the msgid line also carries the entry's msgid_plural.
    const auto message = message_at_cursor(CursorDocument::catalog(text, entries), {0, 0}, CatalogReach::MsgidText);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->plural, "files");
    // Columns 7 to 11 cover file inside msgid "file"; the keyword, the space and the opening quote
    // fill bytes 0 to 6.
    EXPECT_EQ(message->range, (ByteRange{{0, 7}, {0, 11}}));
}

}  // namespace
}  // namespace vorlane

#include "features/code_action/code_actions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/loader.h"
#include "test_support/catalog_entries.h"
#include "util/po_edit.h"

namespace vorlane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::string kHeader =
    "msgid \"\"\nmsgstr \"\"\n\"Language: de\\n\"\n\"Plural-Forms: nplurals=3; plural=(n==1 ? 0 : n==2 ? 1 : "
    "2);\\n\"\n\n";

const std::string kCatalog = kHeader +
                             "msgid \"Hello\"\nmsgstr \"\"\n\n"  // line 5
                             "#, fuzzy\nmsgid \"Fuzzy\"\nmsgstr \"\"\n\n"  // 8
                             "#, python-format\nmsgid \"%(n)s done\"\nmsgstr \"%(m)s fertig\"\n\n"  // 12
                             "msgid \"One\"\nmsgid_plural \"Many\"\nmsgstr[0] \"Eins\"\nmsgstr[1] \"Viele\"\n\n"  // 16
                             "msgid \"Empty\"\nmsgstr \"\"\n\n"  // 22
                             "msgid \"Blank\"\nmsgstr \"\"\n";  // 25

// 0-based line of the first line that begins with `marker`.
std::uint32_t line_of(const std::string& text, std::string_view marker) {
    std::uint32_t line = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        if (text.compare(start, marker.size(), marker) == 0) return line;
        start = text.find('\n', start);
        if (start == std::string::npos) break;
        ++start;
        ++line;
    }
    ADD_FAILURE() << "no line " << marker;
    return 0;
}

struct Offered {
    std::string title;
    CodeActionKind kind;
    std::string result;  // the text with the action's edits applied
    friend bool operator==(const Offered&, const Offered&) = default;
};

void PrintTo(const Offered& offered, std::ostream* out) { *out << offered.title << " => " << offered.result; }

// The actions for a range given by lines of `text`, with the records loaded
// from `indexed` (the text the index was built from; by default `text`).
std::vector<Offered> offered(const std::string& text, std::uint32_t start, std::uint32_t end,
                             std::vector<std::optional<std::string>> codes = {},
                             std::optional<std::string> indexed = std::nullopt) {
    auto entries = load_catalog_text(indexed.value_or(text), "de/LC_MESSAGES/messages.po", "de", "messages");
    EXPECT_TRUE(entries.has_value());
    std::vector<Offered> out;
    for (const CatalogCodeAction& action :
         compute_po_code_actions({start, end, std::move(codes)}, text, entry_pointers(*entries))) {
        EXPECT_FALSE(action.command.has_value());
        auto applied = apply_text_edits(text, action.edits);
        EXPECT_TRUE(applied.has_value());
        out.push_back({action.title, action.kind, applied ? *applied : std::string()});
    }
    return out;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

TEST(CodeActions, FixesOfTheEntryAtTheStartLine) {
    const std::string& t = kCatalog;
    const auto at = [&](std::string_view marker) { return line_of(t, marker); };
    const std::optional<std::string> mismatch = "po/format-mismatch";

    EXPECT_THAT(offered(t, at("msgid \"Hello\""), at("msgid \"Hello\"")),
                ElementsAre(Offered{"Copy msgid to msgstr", CodeActionKind::QuickFix,
                                    replaced(t, "\"Hello\"\nmsgstr \"\"", "\"Hello\"\nmsgstr \"Hello\"")}));

    // From the flags line of a fuzzy entry without a translation.
    EXPECT_THAT(offered(t, at("#, fuzzy"), at("#, fuzzy")),
                ElementsAre(Offered{"Copy msgid to msgstr", CodeActionKind::QuickFix,
                                    replaced(t, "\"Fuzzy\"\nmsgstr \"\"", "\"Fuzzy\"\nmsgstr \"Fuzzy\"")},
                            Offered{"Remove fuzzy", CodeActionKind::QuickFix, replaced(t, "#, fuzzy\n", "")}));

    // A translated entry; the placeholder fix comes with the first mismatch diagnostic only.
    const std::uint32_t done = at("msgstr \"%(m)s");
    const Offered mark{"Mark as fuzzy", CodeActionKind::QuickFix,
                       replaced(t, "#, python-format", "#, fuzzy, python-format")};
    EXPECT_THAT(offered(t, done, done), ElementsAre(mark));
    EXPECT_THAT(offered(t, done, done, {std::nullopt, "po/fuzzy"}), ElementsAre(mark));
    EXPECT_THAT(offered(t, done, done, {std::nullopt, mismatch, mismatch}),
                ElementsAre(mark, Offered{"Fix placeholder mismatch: copy msgid to msgstr", CodeActionKind::QuickFix,
                                          replaced(t, "\"%(m)s fertig\"", "\"%(n)s done\"")}));

    // A plural entry short of the header's three forms.
    const std::uint32_t plural = at("msgid \"One\"");
    EXPECT_THAT(offered(t, plural, plural, {mismatch}),
                ElementsAre(Offered{"Mark as fuzzy", CodeActionKind::QuickFix,
                                    replaced(t, "msgid \"One\"", "#, fuzzy\nmsgid \"One\"")},
                            Offered{"Fix placeholder mismatch: copy msgid to msgstr", CodeActionKind::QuickFix,
                                    replaced(t, "msgstr[0] \"Eins\"\nmsgstr[1] \"Viele\"",
                                             "msgstr[0] \"One\"\nmsgstr[1] \"Many\"\nmsgstr[2] \"Many\"")},
                            Offered{"Add 1 missing plural form(s)", CodeActionKind::QuickFix,
                                    replaced(t, "msgstr[1] \"Viele\"", "msgstr[1] \"Viele\"\nmsgstr[2] \"\"")}));

    // Between entries, on the header, past the end: nothing.
    EXPECT_THAT(offered(t, at("msgid \"Hello\"") - 1, at("msgid \"Hello\"") - 1), IsEmpty());
    EXPECT_THAT(offered(t, 0, 0), IsEmpty());
    EXPECT_THAT(offered(t, 10000, 10000), IsEmpty());
}

TEST(CodeActions, BulkCopyOverTheSelection) {
    const std::string& t = kCatalog;
    // Hello, Fuzzy, Empty and Blank are untranslated; the selection starts on Hello.
    std::string all = t;
    for (const char* id : {"Hello", "Fuzzy", "Empty", "Blank"}) {
        all = replaced(all, std::string("\"") + id + "\"\nmsgstr \"\"",
                       std::string("\"") + id + "\"\nmsgstr \"" + id + "\"");
    }
    std::vector<Offered> actions = offered(t, line_of(t, "msgid \"Hello\""), line_of(t, "msgstr \"\"\n") + 100);
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].title, "Copy msgid to msgstr");
    EXPECT_EQ(actions[1], (Offered{"Copy msgid to all empty msgstr (4 entries)", CodeActionKind::Source, all}));

    // Only one untranslated entry selected: no bulk action.
    const std::uint32_t empty = line_of(t, "msgid \"Empty\"");
    EXPECT_THAT(offered(t, empty, empty + 1), ElementsAre(::testing::Field(&Offered::title, "Copy msgid to msgstr")));
}

TEST(CodeActions, StaleRecordsNeverEditAnotherMessage) {
    // The index was built before two entries were inserted above "Hello": its
    // records' lines now point into other messages' blocks.
    const std::string edited = replaced(
        kCatalog, "msgid \"Hello\"", "msgid \"New\"\nmsgstr \"\"\n\nmsgid \"Newer\"\nmsgstr \"\"\n\nmsgid \"Hello\"");
    for (std::uint32_t line = 0; line < 40; ++line) {
        SCOPED_TRACE(line);
        EXPECT_THAT(offered(edited, line, line, {"po/format-mismatch"}, kCatalog), IsEmpty());
    }
    EXPECT_THAT(offered(edited, 0, 100, {}, kCatalog), IsEmpty());
}

TEST(CodeActions, EntriesWithContextOrContinuationLines) {
    const std::string t = kHeader +
                          "msgctxt \"menu\"\nmsgid \"Open\"\nmsgstr \"\"\n\n"
                          "msgid \"\"\n\"Two \"\n\"lines\"\nmsgstr \"\"\n\"\"\n";
    const std::uint32_t open = line_of(t, "msgid \"Open\"");
    EXPECT_THAT(offered(t, open, open),
                ElementsAre(Offered{"Copy msgid to msgstr", CodeActionKind::QuickFix,
                                    replaced(t, "\"Open\"\nmsgstr \"\"", "\"Open\"\nmsgstr \"Open\"")}));
    const std::uint32_t two = line_of(t, "\"Two");
    EXPECT_THAT(offered(t, two, two),
                ElementsAre(Offered{"Copy msgid to msgstr", CodeActionKind::QuickFix,
                                    replaced(t, "msgstr \"\"\n\"\"\n", "msgstr \"Two lines\"\n")}));
}

TEST(CodeActions, NoActionUnderAContextTheScanDoesNotSee) {
    // A PO reader takes the indented (or CR-led) empty context as the entry's,
    // so a "#, fuzzy" line above the msgid would break the catalog; the entry
    // is left alone.
    for (const std::string indent : {"  ", "\t", "\r"}) {
        const std::string t = kHeader + indent + "msgctxt \"\"\n\"\"\nmsgid \"Open\"\nmsgstr \"Offen\"\n";
        ASSERT_TRUE(load_catalog_text(t, "m.po", "de", "m").has_value());
        const std::uint32_t open = line_of(t, "msgid \"Open\"");
        EXPECT_THAT(offered(t, open, open, {"po/fuzzy", "po/missing-translation"}), IsEmpty()) << indent;
    }
    // A blank line between the context and the msgid: still one entry to a
    // PO reader, and the record of the key written again without a context
    // must not be taken for it.
    const std::string t = kHeader + "msgctxt \"c\"\n\nmsgid \"Dup\"\nmsgstr \"\"\n\nmsgid \"Dup\"\nmsgstr \"\"\n";
    ASSERT_TRUE(load_catalog_text(t, "m.po", "de", "m").has_value());
    const std::uint32_t dup = line_of(t, "msgid \"Dup\"");
    EXPECT_THAT(offered(t, dup, dup, {"po/fuzzy", "po/missing-translation"}), IsEmpty());
}

TEST(CodeActions, CommandActions) {
    EXPECT_THAT(make_command_actions(false), IsEmpty());
    EXPECT_THAT(make_command_actions(true),
                ElementsAre(CatalogCodeAction{"Update from template", CodeActionKind::Source, {}, "vorlane.update"},
                            CatalogCodeAction{"Compile catalog", CodeActionKind::Source, {}, "vorlane.compile"}));
    EXPECT_EQ(make_extract_action(),
              (CatalogCodeAction{"Extract messages", CodeActionKind::Source, {}, "vorlane.extract"}));
}

}  // namespace
}  // namespace vorlane

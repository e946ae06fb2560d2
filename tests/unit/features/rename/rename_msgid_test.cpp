/*
 * Tests rename_msgid end to end on an in-memory project. Project loads catalog texts into a
 * CatalogIndex and extracts calls from Python and Jinja sources. rename_msgid returns edits per
 * document or a RenameRefusal, and edited applies one document's edits to its original text so
 * that whole files can be compared. The cases cover which catalog entries and call sites are
 * rewritten, in what document order, what formatting is kept, and each kind of refusal:
 * collisions, trans blocks, f-string fields and catalogs that changed after indexing.
 */
#include "features/rename/rename_msgid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/loader.h"
#include "extract/jinja_extractor.h"
#include "extract/keywords.h"
#include "extract/python_extractor.h"
#include "util/po_edit.h"

namespace vorlane {

// Readable failure output for refusals.
void PrintTo(const RenameRefusal& refusal, std::ostream* os) {
    *os << (refusal.kind == RenameRefusalKind::NewName ? "NewName: " : "ChangedSinceIndexed: ") << refusal.message;
}

namespace {

// A header entry with a UTF-8 charset and two plural forms. Most catalogs start with it, and one
// test uses its length to find where the first real msgid begins.
const char* const kHeader =
    "msgid \"\"\n"
    "msgstr \"\"\n"
    "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
    "\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n"
    "\n";

// A project in memory: catalogs (path -> text) and source documents.
struct Project {
    // A path ending in .pot is loaded as a template with an empty locale argument.
    std::vector<std::pair<std::string, std::string>> catalogs;  // path, text
    std::vector<SourceDocument> sources;

    // Each catalog must load, since a failure only records EXPECT_TRUE. All entries from every
    // catalog go into one index, which rename_msgid uses for both collision checks and edit
    // positions.
    CatalogIndex index() const {
        std::vector<CatalogEntry> entries;
        for (const auto& [path, text] : catalogs) {
            const bool is_template = path.ends_with(".pot");
            auto loaded = load_catalog_text(text, path, is_template ? "" : path.substr(1, 2), "messages");
            EXPECT_TRUE(loaded) << path;
            for (CatalogEntry& entry : *loaded) entries.push_back(std::move(entry));
        }
        return CatalogIndex::build(std::move(entries));
    }
    CatalogTexts texts() const {
        CatalogTexts texts;
        for (const auto& [path, text] : catalogs) texts[PathKey(path)] = CatalogText{"file://" + path, text};
        return texts;
    }
    // Calls are extracted once, when the document is added, with the default keyword map. The
    // rename then relies on those positions matching the stored text.
    void add_python(const std::string& uri, const std::string& text) {
        sources.push_back(
            SourceDocument{SourceFile{uri, extract_python(text, build_keyword_map({}))}, text, SourceKind::Python});
    }
    void add_jinja(const std::string& uri, const std::string& text) {
        sources.push_back(
            SourceDocument{SourceFile{uri, extract_jinja(text, build_keyword_map({}))}, text, SourceKind::Jinja});
    }
};

// Applies each document's edits to its text (catalogs by URI "file://path").
std::string edited(const Project& project, const std::vector<DocumentEdits>& edits, const std::string& uri) {
    // Start from the text of the catalog or source whose URI matches; a source with the same URI
    // would win.
    std::string text;
    for (const auto& [path, catalog] : project.catalogs) {
        if ("file://" + path == uri) text = catalog;
    }
    for (const SourceDocument& source : project.sources) {
        if (source.file.uri == uri) text = source.text;
    }
    // Only the first DocumentEdits for the URI is applied. A document with no edits comes back
    // unchanged, which is how untouched files are checked.
    for (const DocumentEdits& document : edits) {
        if (document.uri != uri) continue;
        auto applied = apply_text_edits(text, document.edits);
        EXPECT_TRUE(applied);
        return *applied;
    }
    return text;
}

Project sample_project() {
    Project project;
    project.catalogs = {
        {"/p/messages.pot", std::string(kHeader) + "#: app.py:1\nmsgid \"Hello\"\nmsgstr \"\"\n\n"
                                                   "msgid \"One file\"\nmsgid_plural \"%(n)s files\"\n"
                                                   "msgstr[0] \"\"\nmsgstr[1] \"\"\n"},
        {"/p/de/LC_MESSAGES/messages.po", std::string(kHeader) +
                                              "#, fuzzy\nmsgid \"\"\n\"Hel\"\n\"lo\"\nmsgstr \"Hallo\"\n\n"
                                              "msgid \"One file\"\nmsgid_plural \"%(n)s files\"\n"
                                              "msgstr[0] \"Eine Datei\"\nmsgstr[1] \"%(n)s Dateien\"\n\n"
                                              "#~ msgid \"Hello\"\n#~ msgstr \"Alt\"\n"},
        {"/p/fr/LC_MESSAGES/messages.po", std::string(kHeader) +
                                              "msgctxt \"menu\"\nmsgid \"Hello\"\nmsgstr \"Menu\"\n\n"
                                              "msgid \"Hello\"\nmsgstr \"Bonjour\"\n"},
    };
    project.add_python("file:///p/app.py", "print(_('Hello'), _(\"Hello\"), pgettext('menu', 'Hello'))\n");
    project.add_jinja("file:///p/t.html", "{{ _(\"Hello\") }}\n{% trans %} Hello {% endtrans %}\n");
    return project;
}

// Only entries and calls with msgid "Hello" and no context are edited. The "menu" entry, the
// pgettext call and the obsolete #~ entry keep "Hello".
TEST(RenameMsgid, EditsEveryCatalogAndCallSiteOfTheKeyOnly) {
    const Project project = sample_project();
    const CatalogIndex index = project.index();
    const auto renamed = rename_msgid(CatalogKey{"Hello", std::nullopt}, "Hi \"there\" \\o/", "Hi", index,
                                      project.texts(), project.sources);
    ASSERT_TRUE(renamed) << renamed.error().message;

    // The multi-line msgid becomes one line; flags, comments and msgstr stay.
    EXPECT_EQ(edited(project, *renamed, "file:///p/de/LC_MESSAGES/messages.po"),
              std::string(kHeader) +
                  "#, fuzzy\nmsgid \"Hi \\\"there\\\" \\\\o/\"\nmsgstr \"Hallo\"\n\n"
                  "msgid \"One file\"\nmsgid_plural \"%(n)s files\"\n"
                  "msgstr[0] \"Eine Datei\"\nmsgstr[1] \"%(n)s Dateien\"\n\n"
                  "#~ msgid \"Hello\"\n#~ msgstr \"Alt\"\n");
    // The entry under a context is another message.
    EXPECT_EQ(edited(project, *renamed, "file:///p/fr/LC_MESSAGES/messages.po"),
              std::string(kHeader) +
                  "msgctxt \"menu\"\nmsgid \"Hello\"\nmsgstr \"Menu\"\n\n"
                  "msgid \"Hi \\\"there\\\" \\\\o/\"\nmsgstr \"Bonjour\"\n");
    EXPECT_EQ(edited(project, *renamed, "file:///p/messages.pot"),
              std::string(kHeader) +
                  "#: app.py:1\nmsgid \"Hi \\\"there\\\" \\\\o/\"\nmsgstr \"\"\n\n"
                  "msgid \"One file\"\nmsgid_plural \"%(n)s files\"\n"
                  "msgstr[0] \"\"\nmsgstr[1] \"\"\n");
    // Each Python literal keeps its quotes. The single-quoted one escapes only the backslash, and
    // the double-quoted one also escapes its double quotes.
    EXPECT_EQ(edited(project, *renamed, "file:///p/app.py"),
              "print(_('Hi \"there\" \\\\o/'), _(\"Hi \\\"there\\\" \\\\o/\"), pgettext('menu', 'Hello'))\n");
    // The expression call is escaped like a literal. The trans body holds the value as written,
    // keeping the old body's leading and trailing space.
    EXPECT_EQ(edited(project, *renamed, "file:///p/t.html"),
              "{{ _(\"Hi \\\"there\\\" \\\\o/\") }}\n{% trans %} Hi \"there\" \\o/ {% endtrans %}\n");
    // Catalogs first (translations, then the template), then the sources.
    std::vector<std::string> uris;
    for (const DocumentEdits& document : *renamed) uris.push_back(document.uri);
    EXPECT_EQ(uris,
              (std::vector<std::string>{"file:///p/de/LC_MESSAGES/messages.po", "file:///p/fr/LC_MESSAGES/messages.po",
                                        "file:///p/messages.pot", "file:///p/app.py", "file:///p/t.html"}));
}

// The project's own template and an example application's, both of the
// default domain: a rename edits both, and a msgid that only the example's
// template holds is taken.
TEST(RenameMsgid, EditsEveryTemplateOfTheDomain) {
    // Both templates hold "Hello" in the default domain "messages"; only the example's holds the
    // other msgid.
    Project project;
    project.catalogs = {
        {"/p/examples/demo/babel/messages.pot",
         std::string(kHeader) + "msgid \"Only in the example\"\nmsgstr \"\"\n\nmsgid \"Hello\"\nmsgstr \"\"\n"},
        {"/p/babel/messages.pot", std::string(kHeader) + "msgid \"Hello\"\nmsgstr \"\"\n"},
    };
    const CatalogIndex index = project.index();
    const auto renamed =
        rename_msgid(CatalogKey{"Hello", std::nullopt}, "Hi", "Hi", index, project.texts(), project.sources);
    ASSERT_TRUE(renamed) << renamed.error().message;
    std::vector<std::string> uris;
    for (const DocumentEdits& document : *renamed) uris.push_back(document.uri);
    // The documents do not come in the order the catalogs were listed: the project's own template
    // comes first.
    EXPECT_EQ(uris,
              (std::vector<std::string>{"file:///p/babel/messages.pot", "file:///p/examples/demo/babel/messages.pot"}));
    // Both templates end with the "Hello" entry, so the expected text is everything before the
    // last msgid "Hello" followed by the new entry.
    for (const auto& [path, text] : project.catalogs) {
        EXPECT_EQ(edited(project, *renamed, "file://" + path),
                  text.substr(0, text.rfind("msgid \"Hello\"")) + "msgid \"Hi\"\nmsgstr \"\"\n");
    }
    // Being present in just one template of the domain is enough for the new msgid to count as
    // taken.
    const auto taken = rename_msgid(CatalogKey{"Hello", std::nullopt}, "Only in the example", "Only in the example",
                                    index, project.texts(), project.sources);
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error().message,
              "Cannot rename: a message 'Only in the example' already exists \u2014 renaming would merge two messages");
}

// Only the msgid line changes; msgid_plural and the msgstr[n] lines stay as they were, and the
// "Hello" entry is untouched.
TEST(RenameMsgid, PluralEntryKeepsItsPluralLine) {
    const Project project = sample_project();
    const auto renamed = rename_msgid(CatalogKey{"One file", std::nullopt}, "A file", "A file", project.index(),
                                      project.texts(), project.sources);
    ASSERT_TRUE(renamed) << renamed.error().message;
    EXPECT_EQ(edited(project, *renamed, "file:///p/de/LC_MESSAGES/messages.po"),
              std::string(kHeader) +
                  "#, fuzzy\nmsgid \"\"\n\"Hel\"\n\"lo\"\nmsgstr \"Hallo\"\n\n"
                  "msgid \"A file\"\nmsgid_plural \"%(n)s files\"\n"
                  "msgstr[0] \"Eine Datei\"\nmsgstr[1] \"%(n)s Dateien\"\n\n"
                  "#~ msgid \"Hello\"\n#~ msgstr \"Alt\"\n");
}

// The rewritten msgid line must end in CRLF like the rest of the file.
TEST(RenameMsgid, CrlfCatalogKeepsItsLineBreaks) {
    Project project;
    project.catalogs = {{"/p/de/LC_MESSAGES/messages.po",
                         "msgid \"\"\r\nmsgstr \"\"\r\n\"Content-Type: text/plain; charset=UTF-8\\n\"\r\n\r\n"
                         "msgid \"Hello\"\r\nmsgstr \"Hallo\"\r\n"}};
    const auto renamed =
        rename_msgid(CatalogKey{"Hello", std::nullopt}, "Hi", "Hi", project.index(), project.texts(), project.sources);
    ASSERT_TRUE(renamed) << renamed.error().message;
    EXPECT_EQ(edited(project, *renamed, "file:///p/de/LC_MESSAGES/messages.po"),
              "msgid \"\"\r\nmsgstr \"\"\r\n\"Content-Type: text/plain; charset=UTF-8\\n\"\r\n\r\n"
              "msgid \"Hi\"\r\nmsgstr \"Hallo\"\r\n");
}

// Jinja2 doubles the "%" of a trans block's text when the block prints a
// variable, in either part: the written body reads back as the new msgid.
TEST(RenameMsgid, TransBodyPercentFollowsTheBlocksVariables) {
    Project project;
    // Each catalog msgid is what the extractor reads from its block. The block with a variable
    // reads "5%" as "5%%", and the plain block reads it as written.
    project.catalogs = {{"/p/messages.pot", std::string(kHeader) +
                                                "msgid \"One at 5%%\"\nmsgid_plural \"%(n)s at 5%%\"\n"
                                                "msgstr[0] \"\"\nmsgstr[1] \"\"\n\n"
                                                "msgid \"Off by 5%\"\nmsgstr \"\"\n"}};
    project.add_jinja("file:///p/t.html",
                      "{% trans n=n %}One at 5%{% pluralize %}{{ n }} at 5%{% endtrans %}\n"
                      "{% trans %}Off by 5%{% endtrans %}\n");
    const CatalogIndex index = project.index();
    // Trans blocks are found even with an empty keyword map, so the edited template can be read
    // back this way.
    const auto reread = [&](const std::vector<DocumentEdits>& edits) {
        std::vector<std::string> msgids;
        for (const ExtractedCall& call : extract_jinja(edited(project, edits, "file:///p/t.html"), {})) {
            msgids.push_back(*call.msgid);
        }
        return msgids;
    };

    // The plural block has variables, so "One at 6%%" is written as the body text "One at 6%" and
    // reads back doubled.
    const auto plural =
        rename_msgid({"One at 5%%", std::nullopt}, "One at 6%%", "One at 6%%", index, project.texts(), project.sources);
    ASSERT_TRUE(plural) << plural.error().message;
    EXPECT_EQ(reread(*plural), (std::vector<std::string>{"One at 6%%", "Off by 5%"}));
    // Without variables the single "%" is written and read as it is.
    const auto plain =
        rename_msgid({"Off by 5%", std::nullopt}, "Off by 6%", "Off by 6%", index, project.texts(), project.sources);
    ASSERT_TRUE(plain) << plain.error().message;
    EXPECT_EQ(reread(*plain), (std::vector<std::string>{"One at 5%%", "Off by 6%"}));

    // A lone "%" cannot come out of a block whose text is read with "%" doubled, so the whole
    // rename is refused.
    const auto refused =
        rename_msgid({"One at 5%%", std::nullopt}, "One at 6%", "One at 6%", index, project.texts(), project.sources);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              (RenameRefusal{RenameRefusalKind::NewName,
                             "Cannot rename: 'One at 6%' cannot be written into the trans block in /p/t.html (a trans "
                             "block with variables reads every \"%\" of its text as \"%%\", so a single \"%\" cannot "
                             "be written)"}));
}

// A trans block reads its text with white space collapsed, whatever its
// tags: a new id that the block would read as another is refused, one it
// reads back exactly is written, and the edited template, extracted again,
// yields it. The same ids are written as they are where no trans block
// holds the message (RenameMsgid.PythonCallSitesTakeAnyWhiteSpace).
TEST(RenameMsgid, TransBlockTakesOnlyWhatItReadsBack) {
    // plural_entry is empty when the message has no plural, and is used to build the matching
    // msgstr lines.
    struct Block {
        std::string what;
        std::string template_text;
        std::string msgid;
        std::string plural_entry;  // the catalog's msgid_plural line, if any
    };
    // Each layout yields the msgid "Hello world" despite line breaks, indentation, whitespace
    // control, trimmed or a pluralize part.
    const std::vector<Block> blocks = {
        {"plain", "{% trans %}Hello world{% endtrans %}\n", "Hello world", ""},
        {"on lines of its own", "<p>\n  {% trans %}\n    Hello\n    world\n  {% endtrans %}\n</p>\n", "Hello world",
         ""},
        {"whitespace control", "<p>  {%- trans -%}  Hello world  {%- endtrans -%}  </p>\n", "Hello world", ""},
        {"trimmed", "{% trans trimmed %}\n  Hello\n  world\n{% endtrans %}\n", "Hello world", ""},
        {"pluralize, the singular",
         "{% trans count=n %}\n  Hello world\n{%- pluralize %}\n  {{ count }} worlds\n{% endtrans %}\n", "Hello world",
         "msgid_plural \"%(count)s worlds\"\n"},
    };
    // reads_as differs from new_msgid exactly when the rename must be refused, and it is the text
    // named in the refusal.
    struct Name {
        std::string new_msgid;
        std::string reads_as;  // equal to new_msgid: written
    };
    // ASCII, CR LF and Unicode spaces all collapse to single spaces and are dropped at the ends,
    // so each variant is refused with the reading "Good day".
    const std::vector<Name> names = {
        {"Good day", "Good day"},      {"Good day, %(user)s!", "Good day, %(user)s!"},
        {"Good\nday", "Good day"},     {"Good\tday", "Good day"},
        {"Good  day", "Good day"},     {" Good day", "Good day"},
        {"Good day ", "Good day"},     {"\nGood day\n", "Good day"},
        {"Good\r\nday", "Good day"},   {"Good\fday", "Good day"},
        {"Good\vday", "Good day"},     {"Good\u00a0day", "Good day"},  // no-break space
        {"Good\u2028day", "Good day"},  // line separator
        {"Good\u3000day", "Good day"},  // ideographic space
    };
    // Each layout gets a fresh project, so its catalog holds exactly that block's msgid.
    for (const Block& block : blocks) {
        Project project;
        project.catalogs = {{"/p/messages.pot",
                             std::string(kHeader) + "msgid \"" + block.msgid + "\"\n" + block.plural_entry +
                                 (block.plural_entry.empty() ? "msgstr \"\"\n" : "msgstr[0] \"\"\nmsgstr[1] \"\"\n")}};
        project.add_jinja("file:///p/t.html", block.template_text);
        // These guards check that the extractor reads the layout as a single call with the
        // expected msgid before any rename is judged.
        ASSERT_EQ(project.sources[0].file.calls.size(), 1u) << block.what;
        ASSERT_EQ(project.sources[0].file.calls[0].msgid, block.msgid) << block.what;
        const CatalogIndex index = project.index();
        for (const Name& name : names) {
            const std::string what = block.what + ": '" + name.new_msgid + "'";
            const auto renamed = rename_msgid({block.msgid, std::nullopt}, name.new_msgid, name.new_msgid, index,
                                              project.texts(), project.sources);
            if (name.reads_as != name.new_msgid) {
                ASSERT_FALSE(renamed) << what;
                EXPECT_EQ(renamed.error(),
                          (RenameRefusal{RenameRefusalKind::NewName,
                                         "Cannot rename: '" + name.new_msgid +
                                             "' cannot be written into the trans block in /p/t.html (a trans block "
                                             "reads each run of white space in its text as one space and drops it at "
                                             "both ends, so it would read '" +
                                             name.reads_as + "')"}))
                    << what;
                continue;
            }
            ASSERT_TRUE(renamed) << what << ": " << renamed.error().message;
            const auto calls = extract_jinja(edited(project, *renamed, "file:///p/t.html"), {});
            ASSERT_EQ(calls.size(), 1u) << what;
            EXPECT_EQ(calls[0].msgid, name.new_msgid) << what;
            // The plural part must still read the same after the singular body is replaced.
            EXPECT_EQ(calls[0].msgid_plural, project.sources[0].file.calls[0].msgid_plural) << what;
            // kHeader.size() is where the first msgid line starts, and that line is the msgid plus
            // 9 characters: 7 for msgid and a space and a quote, then the closing quote and the
            // line break. For "Hello world" that is 11 + 9 = 20.
            EXPECT_EQ(
                edited(project, *renamed, "file:///p/messages.pot"),
                edited(project, {}, "file:///p/messages.pot")
                    .replace(std::string(kHeader).size(), block.msgid.size() + 9, "msgid \"" + name.new_msgid + "\"\n"))
                << what;
        }
    }
}

// The block is read again as the extractor reads it, so what a tag's "-"
// strips counts as well: U+001F is no white space between words, but the
// whitespace control strips it at the start of the block.
TEST(RenameMsgid, TransBlockRefusalNamesWhatTheBlockWouldRead) {
    Project project;
    project.catalogs = {{"/p/messages.pot", std::string(kHeader) + "msgid \"Old\"\nmsgstr \"\"\n\n"
                                                                   "msgid \"Older\"\nmsgstr \"\"\n"}};
    project.add_jinja("file:///p/t.html", "{%- trans -%} Old {% endtrans %}\n{% trans %} Older {% endtrans %}\n");
    const CatalogIndex index = project.index();
    // The first block has "-" on both sides of trans, so a leading U+001F is stripped and the
    // refusal names the reading 'New'.
    const auto stripped =
        rename_msgid({"Old", std::nullopt}, "\x1fNew", "\x1fNew", index, project.texts(), project.sources);
    ASSERT_FALSE(stripped);
    EXPECT_EQ(stripped.error().message,
              "Cannot rename: '\x1fNew' cannot be written into the trans block in /p/t.html (the block would read it "
              "as 'New')");
    // The second block has no whitespace control, so U+001F survives and the second call reads
    // back exactly.
    const auto kept =
        rename_msgid({"Older", std::nullopt}, "\x1fNew", "\x1fNew", index, project.texts(), project.sources);
    ASSERT_TRUE(kept) << kept.error().message;
    const auto calls = extract_jinja(edited(project, *kept, "file:///p/t.html"), {});
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].msgid, "\x1fNew");
}

// Where only Python calls use the message, any white space is written: the
// literals and the catalogs escape it.
TEST(RenameMsgid, PythonCallSitesTakeAnyWhiteSpace) {
    Project project;
    project.catalogs = {
        {"/p/de/LC_MESSAGES/messages.po", std::string(kHeader) + "msgid \"Hello\"\nmsgstr \"Hallo\"\n"}};
    project.add_python("file:///p/app.py", "_('Hello')\n");
    // The trans block holds another message, so it places no limit on "Hello".
    project.add_jinja("file:///p/t.html", "{% trans %}Other{% endtrans %}{{ _('Hello') }}\n");
    // The catalog escapes the line break and the tab, and the double space and the outer spaces
    // stay.
    const auto renamed = rename_msgid({"Hello", std::nullopt}, " Two\nlines\tand  more ", "x", project.index(),
                                      project.texts(), project.sources);
    ASSERT_TRUE(renamed) << renamed.error().message;
    EXPECT_EQ(edited(project, *renamed, "file:///p/de/LC_MESSAGES/messages.po"),
              std::string(kHeader) + "msgid \" Two\\nlines\\tand  more \"\nmsgstr \"Hallo\"\n");
    EXPECT_EQ(edited(project, *renamed, "file:///p/app.py"), "_(' Two\\nlines\\tand  more ')\n");
    EXPECT_EQ(edited(project, *renamed, "file:///p/t.html"),
              "{% trans %}Other{% endtrans %}{{ _(' Two\\nlines\\tand  more ') }}\n");
}

// refusal is the full expected message; every case here has kind NewName.
struct RefusalCase {
    std::string what;
    CatalogKey key;
    std::string new_msgid;
    std::string refusal;
};

TEST(RenameMsgid, Refusals) {
    Project project = sample_project();
    // "Only in code" exists only as a call, and "Ctx only" only under the context "menu".
    project.add_python("file:///p/other.py", "_('Only in code')\npgettext('menu', 'Ctx only')\n");
    const CatalogIndex index = project.index();
    const std::vector<RefusalCase> cases = {
        {"empty", {"Hello", std::nullopt}, "", "Cannot rename: the new msgid is empty"},
        {"merge with a catalog message",
         {"Hello", std::nullopt},
         "One file",
         "Cannot rename: a message 'One file' already exists \u2014 renaming would merge two messages"},
        {"its own msgid",
         {"Hello", std::nullopt},
         "Hello",
         "Cannot rename: a message 'Hello' already exists \u2014 renaming would merge two messages"},
        {"a call site uses it",
         {"Hello", std::nullopt},
         "Only in code",
         "Cannot rename: a call site already uses 'Only in code' as a msgid \u2014 renaming would create a "
         "collision"},
        {"trans block cannot hold it",
         {"Hello", std::nullopt},
         "Hi {{ x }}",
         "Cannot rename: 'Hi {{ x }}' cannot be written into the trans block in /p/t.html (a trans block's text "
         "cannot hold \"{{\", \"{%\" or \"{#\")"},
        // The catalogs and the Python calls could hold it: nothing at all is renamed.
        {"trans block would read it collapsed",
         {"Hello", std::nullopt},
         "Hi\nthere",
         "Cannot rename: 'Hi\nthere' cannot be written into the trans block in /p/t.html (a trans block reads each "
         "run of white space in its text as one space and drops it at both ends, so it would read 'Hi there')"},
    };
    // The whole rename is refused even when the catalogs and other call sites could hold the new
    // msgid.
    for (const RefusalCase& c : cases) {
        const auto renamed = rename_msgid(c.key, c.new_msgid, c.new_msgid, index, project.texts(), project.sources);
        ASSERT_FALSE(renamed) << c.what;
        EXPECT_EQ(renamed.error(), (RenameRefusal{RenameRefusalKind::NewName, c.refusal})) << c.what;
    }
    // The same msgid under another context collides with nothing.
    EXPECT_TRUE(rename_msgid({"Hello", std::nullopt}, "Ctx only", "Ctx only", index, project.texts(), project.sources));
    // The "menu" entry can take "Only in code", since that call has no context.
    EXPECT_TRUE(rename_msgid({"Hello", "menu"}, "Only in code", "x", index, project.texts(), project.sources));
}

// A call site in an f-string's replacement field is written without a
// backslash, in quotes that hold the new id there; when none do, nothing at
// all is renamed and the refusal names the first such site. An f-string
// whose closing quotes are not typed yet (g.py: on a middle line, and opened
// a line before the last) limits its fields as if closed after them.
TEST(RenameMsgid, CallSitesInFstringFieldsTakeQuotesThatHoldTheNewId) {
    const std::vector<std::pair<std::string, std::string>> files = {
        {"/p/f.py", "a = _('Source')\nb = f\"{_('Source')}: {s} \"\nc = f'''{_(\"Source\")}'''\n"},
        {"/p/g.py", "a = _('Source')\nb = f\"{_('Source')}: {s} \nc = f'''\n{_(\"Source\")}"},
    };
    struct Case {
        std::string new_msgid;
        std::vector<std::string> edited;  // each file after the rename; empty: refused
    };
    // "Source's" goes into the f" field as '''Source's''' and stays "Source's" in the f''' field,
    // while the plain call escapes it. Quotes of both kinds, a backslash or a line break fit no
    // quotes in the f" field, so those renames are refused.
    const std::vector<Case> cases = {
        {"Origin",
         {"a = _('Origin')\nb = f\"{_('Origin')}: {s} \"\nc = f'''{_(\"Origin\")}'''\n",
          "a = _('Origin')\nb = f\"{_('Origin')}: {s} \nc = f'''\n{_(\"Origin\")}"}},
        {"Source's",
         {"a = _('Source\\'s')\nb = f\"{_('''Source's''')}: {s} \"\nc = f'''{_(\"Source's\")}'''\n",
          "a = _('Source\\'s')\nb = f\"{_('''Source's''')}: {s} \nc = f'''\n{_(\"Source's\")}"}},
        {"Source \"x\"", {"", ""}},
        {"Source's \"origin\"", {"", ""}},
        {"C:\\dir", {"", ""}},
        {"two\nlines", {"", ""}},
    };
    // Each file is tested in a fresh project with one catalog, so only that file's sites decide.
    for (std::size_t f = 0; f < files.size(); ++f) {
        const auto& [path, source] = files[f];
        Project project;
        project.catalogs = {
            {"/p/de/LC_MESSAGES/messages.po", std::string(kHeader) + "msgid \"Source\"\nmsgstr \"Q\"\n"}};
        project.add_python("file://" + path, source);
        const CatalogIndex index = project.index();
        const std::string refusal_tail = "' cannot be written into the f-string at " + path +
                                         ":2 (before Python 3.12 a string inside an f-string's replacement field "
                                         "cannot hold a backslash or the f-string's own quotes)";
        for (const Case& c : cases) {
            const auto renamed = rename_msgid({"Source", std::nullopt}, c.new_msgid, c.new_msgid, index,
                                              project.texts(), project.sources);
            if (c.edited[f].empty()) {
                ASSERT_FALSE(renamed) << path << " " << c.new_msgid;
                EXPECT_EQ(renamed.error(),
                          (RenameRefusal{RenameRefusalKind::NewName, "Cannot rename: '" + c.new_msgid + refusal_tail}));
                continue;
            }
            ASSERT_TRUE(renamed) << renamed.error().message;
            EXPECT_EQ(edited(project, *renamed, "file://" + path), c.edited[f]);
        }
    }
}

// A concatenated msgid is replaced whole by one literal in its first part's
// quotes; in a template that is again a string Jinja2 reads as the new id.
TEST(RenameMsgid, ConcatenatedCallSitesBecomeOneLiteral) {
    Project project;
    project.catalogs = {
        {"/p/de/LC_MESSAGES/messages.po", std::string(kHeader) + "msgid \"part one part two\"\nmsgstr \"X\"\n"}};
    // The Python concatenation spans two lines and is replaced as a whole.
    project.add_python("file:///p/app.py", "_('part one '\n  \"part two\")\n");
    project.add_jinja("file:///p/t.html", "<p>{{ _('part one '\n        \"part two\") }}</p>\n");
    // The new literal uses the first part's single quotes, so only the apostrophe is escaped.
    const auto renamed = rename_msgid({"part one part two", std::nullopt}, "it's \"new\"", "x", project.index(),
                                      project.texts(), project.sources);
    ASSERT_TRUE(renamed) << renamed.error().message;
    EXPECT_EQ(edited(project, *renamed, "file:///p/app.py"), "_('it\\'s \"new\"')\n");
    const std::string html = edited(project, *renamed, "file:///p/t.html");
    EXPECT_EQ(html, "<p>{{ _('it\\'s \"new\"') }}</p>\n");
    const std::vector<ExtractedCall> calls = extract_jinja(html, build_keyword_map({}));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].msgid, "it's \"new\"");
}

TEST(RenameMsgid, RefusesCatalogsThatChangedSinceIndexing) {
    const Project project = sample_project();
    const CatalogIndex index = project.index();
    const std::string de = "/p/de/LC_MESSAGES/messages.po";
    const std::string stale = "Cannot rename: " + de + " changed since it was indexed \u2014 try again";
    // The cases are a shift of every position, a changed msgid, nullopt for a file that cannot be
    // read, and an empty file. Each differs from what the index was built from.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"a line inserted above", std::string("# new\n") + project.catalogs[1].second},
        {"msgid edited", std::string(kHeader) + "#, fuzzy\nmsgid \"Hullo\"\nmsgstr \"Hallo\"\n"},
        {"file unreadable", std::nullopt},
        {"file emptied", std::string()},
    };
    for (const auto& [what, text] : cases) {
        CatalogTexts texts = project.texts();
        // Only the text changes; the index still describes the old file.
        texts[PathKey(de)].text = text;
        const auto renamed = rename_msgid({"Hello", std::nullopt}, "Hi", "Hi", index, texts, project.sources);
        ASSERT_FALSE(renamed) << what;
        // Told apart from the others: a new index is what helps here.
        EXPECT_EQ(renamed.error(), (RenameRefusal{RenameRefusalKind::ChangedSinceIndexed, stale})) << what;
    }
}

// No sources are passed, so only the catalog is edited.
TEST(RenameMsgid, OneEditPerCatalogEvenWhenTheKeyRepeats) {
    Project project;
    project.catalogs = {{"/p/de/LC_MESSAGES/messages.po", std::string(kHeader) + "msgid \"Hello\"\nmsgstr \"A\"\n\n"
                                                                                 "msgid \"Hello\"\nmsgstr \"B\"\n"}};
    const auto renamed = rename_msgid({"Hello", std::nullopt}, "Hi", "Hi", project.index(), project.texts(), {});
    ASSERT_TRUE(renamed) << renamed.error().message;
    // The key repeats within one catalog, yet the result is one document with a single edit.
    ASSERT_EQ(renamed->size(), 1u);
    EXPECT_EQ((*renamed)[0].edits.size(), 1u);
}

TEST(RenameMsgid, TheRefusalForAnUnloadableCatalogNamesItsPlace) {
    EXPECT_EQ(unloadable_catalog_refusal(CatalogLoadError{"/p/de.po", 12, "unterminated string"}),
              "Cannot rename: /p/de.po:12 cannot be loaded (unterminated string); fix it first, or the rename would "
              "leave it with the old msgid");
    EXPECT_EQ(unloadable_catalog_refusal(CatalogLoadError{"/p/fr.po", 0, "Permission denied"}),
              "Cannot rename: /p/fr.po cannot be loaded (Permission denied); fix it first, or the rename would leave "
              "it with the old msgid");
}

TEST(IsTransBlock, TellsBlocksFromCalls) {
    // The whitespace-control tag {%- still counts as a trans block.
    const std::string text = "{{ _('a') }}{%- trans %}b{% endtrans %}";
    const auto calls = extract_jinja(text, build_keyword_map({}));
    ASSERT_EQ(calls.size(), 2u);
    // Both results are calls from the extractor, so is_trans_block must tell them apart from the
    // text at each call's place.
    EXPECT_FALSE(is_trans_block(calls[0], text, SourceKind::Jinja));
    EXPECT_TRUE(is_trans_block(calls[1], text, SourceKind::Jinja));
}

}  // namespace
}  // namespace vorlane

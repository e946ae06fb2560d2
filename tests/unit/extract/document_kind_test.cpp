// Document kinds by file name, and extraction of one document by its kind.
#include "extract/document_kind.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlane {
namespace {

// The extension is the text after the last dot of the last path part: "a.tar.gz" gives "gz",
// ".bashrc" and "a." give nothing but "..po" gives "po", a trailing slash is skipped, a dot in a
// directory does not count, and a non-UTF-8 extension gives nothing.
TEST(DocumentKind, FileExtension) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/p/a.py", "py"},   {"/p/a.tar.gz", "gz"},
        {"/p/.bashrc", ""},  {"/p/..po", "po"},
        {"/p/Makefile", ""}, {"/p/a.", ""},
        {"/p/a.b/c", ""},    {"/p/a.py/", "py"},
        {"/p/a.\xff", ""},   {"/p/caf\xc3\xa9.html", "html"},
    };
    for (const auto& [path, extension] : cases) EXPECT_EQ(file_extension(path), extension) << path;
}

TEST(DocumentKind, CatalogAndConfigDocuments) {
    struct Case {
        const char* uri;
        bool catalog;
        bool config;
    };
    const std::vector<Case> cases = {
        {"file:///p/locale/de/LC_MESSAGES/messages.po", true, false},
        {"file:///p/messages.pot", true, false},
        {"file:///p/messages.PO", false, false},
        {"file:///p/messages.Pot", false, false},
        {"file:///p/po", false, false},
        {"file:///p/pyproject.toml", false, true},
        {"file:///p/sub/dir/babel.cfg", false, true},
        {"file:///p/vorlane.toml", false, false},
        {"file:///p/Babel.cfg", false, false},
        {"file:///p/pyproject%2Etoml", false, true},  // percent-encoded dot
        {"untitled:Untitled-1.po", false, false},  // no local file
        {"https://example.org/a.po", false, false},
        {"not a uri", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_catalog_document(c.uri), c.catalog) << c.uri;
        EXPECT_EQ(is_config_document(c.uri), c.config) << c.uri;
    }
}

TEST(DocumentKind, SourceKindByExtension) {
    // The defaults from Config{} include html, j2 and jinja2, as the checks below show.
    const std::vector<std::string> defaults = Config{}.jinja_extensions;
    EXPECT_EQ(source_kind("py", defaults), SourceKind::Python);
    // Matching is case-sensitive, so upper-case extensions find no extractor.
    EXPECT_EQ(source_kind("PY", defaults), std::nullopt);
    EXPECT_EQ(source_kind("html", defaults), SourceKind::Jinja);
    EXPECT_EQ(source_kind("j2", defaults), SourceKind::Jinja);
    EXPECT_EQ(source_kind("jinja2", defaults), SourceKind::Jinja);
    EXPECT_EQ(source_kind("HTML", defaults), std::nullopt);
    EXPECT_EQ(source_kind("txt", defaults), std::nullopt);
    EXPECT_EQ(source_kind("", defaults), std::nullopt);
    // Written without a dot or with several, an entry matches the same files.
    EXPECT_EQ(source_kind("txt", {"txt"}), SourceKind::Jinja);
    EXPECT_EQ(source_kind("txt", {"...txt"}), SourceKind::Jinja);
    // An entry of dots only matches files without an extension.
    EXPECT_EQ(source_kind("", {".."}), SourceKind::Jinja);
    // An empty list matches nothing, not even a file without an extension.
    EXPECT_EQ(source_kind("", {}), std::nullopt);
    // "py" stays Python even when listed as a template extension.
    EXPECT_EQ(source_kind("py", {".py"}), SourceKind::Python);
}

std::vector<std::string> msgids(const std::vector<ExtractedCall>& calls) {
    std::vector<std::string> ids;
    for (const auto& call : calls) ids.push_back(call.msgid.value_or("<none>"));
    return ids;
}

TEST(DocumentKind, ExtractDocumentPicksTheExtractor) {
    // Both texts are read as Python and as a template by their URI alone.
    const std::string python = "_('py')\n# {{ _('not in python') }}";
    const std::string jinja = "{{ _('tpl') }}{# _('comment') #}";
    const Config config;
    EXPECT_EQ(msgids(extract_document(python, "file:///p/a.py", config)), (std::vector<std::string>{"py"}));
    EXPECT_EQ(msgids(extract_document(jinja, "file:///p/a.html", config)), (std::vector<std::string>{"tpl"}));
    EXPECT_EQ(msgids(extract_document(jinja, "file:///p/a.j2", config)), (std::vector<std::string>{"tpl"}));
    // "txt" is not in the default list, ".PY" fails by case, and an untitled URI has no extension,
    // so each yields no records.
    EXPECT_TRUE(extract_document(jinja, "file:///p/a.txt", config).empty());
    EXPECT_TRUE(extract_document(python, "file:///p/a.PY", config).empty());
    EXPECT_TRUE(extract_document(jinja, "untitled:Untitled-1", config).empty());

    Config dots;
    // A dots-only entry reduces to the empty extension.
    dots.jinja_extensions = {"."};
    // A dots-only entry matches a file without an extension and a URI that is no file.
    EXPECT_EQ(msgids(extract_document(jinja, "file:///p/Makefile", dots)), (std::vector<std::string>{"tpl"}));
    // A URI that is no file is given the empty extension, which the "." entry matches.
    EXPECT_EQ(msgids(extract_document(jinja, "untitled:Untitled-1", dots)), (std::vector<std::string>{"tpl"}));
}

TEST(DocumentKind, ExtractDocumentUsesExtraKeywords) {
    Config config;
    // Extra keywords are used by both the template and the Python extractor; the default config in
    // the last check does not know "translate".
    config.extra_keywords = {"translate"};
    EXPECT_EQ(msgids(extract_document("{{ translate('a') }}", "file:///p/a.html", config)),
              (std::vector<std::string>{"a"}));
    EXPECT_EQ(msgids(extract_document("translate('a')", "file:///p/a.py", config)), (std::vector<std::string>{"a"}));
    EXPECT_TRUE(extract_document("translate('a')", "file:///p/a.py", Config{}).empty());
}

}  // namespace
}  // namespace vorlane

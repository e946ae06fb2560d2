/*
 * Tests the classification of files by name. file_extension takes the extension from a name, and
 * source_kind matches it against a list of configured extensions: the match is case-sensitive, and
 * the leading dot in a list entry is optional. is_catalog_path and config_file_kind are shown to
 * match exactly and case-sensitively too.
 */
#include "util/file_kind.h"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

TEST(FileKind, SourceKindOfFileName) {
    struct Case {
        std::string name;
        std::vector<std::string> extensions;
        std::optional<SourceKind> kind;
    };
    // In the cases, a list entry of "" or "..." matches a name with no extension, and a name that
    // is only a dot and a word has none.
    for (const Case& c : std::vector<Case>{
             {"page.html", {".html"}, SourceKind::Jinja},
             {"page.HTML", {".html"}, std::nullopt},
             {"page.html", {"html"}, SourceKind::Jinja},
             {"page.j2", {".html", ".jinja2", ".j2"}, SourceKind::Jinja},
             {"tool.py", {"py"}, SourceKind::Python},
             {"tool.pyi", {".html"}, std::nullopt},
             {"Makefile", {".html"}, std::nullopt},
             {"Makefile", {""}, SourceKind::Jinja},
             {"Makefile", {"..."}, SourceKind::Jinja},
             {".html", {".html"}, std::nullopt},  // a leading dot alone is no extension
             {".html", {""}, SourceKind::Jinja},
             {"a.b.html", {".html"}, SourceKind::Jinja},
             {"caf\xe9.\xe9", {"\xe9"}, std::nullopt},
         }) {
        EXPECT_EQ(source_kind(file_extension(c.name), c.extensions), c.kind) << c.name;
    }
}

TEST(FileKind, CatalogsAndConfigurationFiles) {
    EXPECT_TRUE(is_catalog_path("/p/locales/de/LC_MESSAGES/messages.po"));
    EXPECT_TRUE(is_catalog_path("/p/messages.pot"));
    // Upper-case "PO" is no catalog, and neither is a bare ".po" with no name before it.
    EXPECT_FALSE(is_catalog_path("/p/messages.PO"));
    EXPECT_FALSE(is_catalog_path("/p/.po"));
    EXPECT_EQ(config_file_kind("babel.cfg"), ConfigFileKind::BabelCfg);
    EXPECT_EQ(config_file_kind("pyproject.toml"), ConfigFileKind::Pyproject);
    EXPECT_EQ(config_file_kind("vorlane.toml"), ConfigFileKind::VorlaneToml);
    EXPECT_EQ(config_file_kind("Babel.cfg"), std::nullopt);
}

}  // namespace
}  // namespace vorlane

#include "extract/keywords.h"

#include <gtest/gtest.h>

#include <string>

#include "extract/jinja_extractor.h"
#include "extract/python_extractor.h"

namespace vorlane {
namespace {

TEST(Keywords, BuiltinTable) {
    using K = KeywordKind;
    const std::vector<std::pair<std::string, K>> table = {
        {"_", K::Gettext},
        {"gettext", K::Gettext},
        {"ugettext", K::Gettext},
        {"gettext_lazy", K::Gettext},
        {"ugettext_lazy", K::Gettext},
        {"ngettext", K::Ngettext},
        {"ungettext", K::Ngettext},
        {"ngettext_lazy", K::Ngettext},
        {"ungettext_lazy", K::Ngettext},
        {"pgettext", K::Pgettext},
        {"pgettext_lazy", K::Pgettext},
        {"npgettext", K::Npgettext},
        {"dgettext", K::Dgettext},
        {"dngettext", K::Dngettext},
        {"dpgettext", K::Dpgettext},
        {"dnpgettext", K::Dnpgettext},
    };
    for (const auto& [name, kind] : table) {
        EXPECT_EQ(builtin_keyword_kind(name), kind) << name;
        EXPECT_EQ(keyword_kind(name, KeywordMap{}), kind) << name;
    }
    for (const char* name :
         {"", "__", "Gettext", "_ ", " _", "GETTEXT", "npgettext_lazy", "dgettext_lazy", "dngettext_lazy",
          "dpgettext_lazy", "dnpgettext_lazy", "gettext\n", "x", "ungettext_lazy_", "gettext_lazyy"}) {
        EXPECT_EQ(builtin_keyword_kind(name), std::nullopt) << '"' << name << '"';
    }
}

TEST(Keywords, ConfiguredNames) {
    EXPECT_TRUE(build_keyword_map({}).empty());

    // A bare extra name gets the plain gettext layout; built-in names keep theirs.
    const KeywordMap map = build_keyword_map({"translate", "ngettext", "lazy_gettext", "translate"});
    EXPECT_EQ(map.size(), 3u);
    EXPECT_EQ(keyword_kind("translate", map), KeywordKind::Gettext);
    EXPECT_EQ(keyword_kind("lazy_gettext", map), KeywordKind::Gettext);
    EXPECT_EQ(keyword_kind("ngettext", map), KeywordKind::Ngettext);
    EXPECT_EQ(keyword_kind("Translate", map), std::nullopt);
    EXPECT_EQ(keyword_kind("other", map), std::nullopt);
    EXPECT_EQ(keyword_kind("translate", KeywordMap{}), std::nullopt);
}

// What can_name_a_call says must be what the extractors do: a name it
// accepts is read as a call in Python sources (and, when ASCII, in
// templates); a name it refuses is read in neither, however the call is
// written around it.
TEST(Keywords, CanNameACallAgreesWithTheExtractors) {
    struct Case {
        std::string name;
        bool callable;
    };
    const Case cases[] = {
        {"lazy_gettext", true},
        {"_l", true},
        {"__", true},
        {"T9", true},
        {"\xc3\xbc"
         "bersetze",
         true},  // "übersetze": Python reads Unicode identifiers
        {"print", true},  // a soft keyword is a name to the Python grammar
        {"lazy_gettext:1", false},
        {"babel.lazy_gettext", false},
        {"[\"_l\"]", false},
        {"\"_l\"", false},
        {"lazy_gettext  # lazy", false},
        {"lazy gettext", false},
        {" _l", false},
        {"9lives", false},
        {"a-b", false},
        {"\xc2\xb2x", false},  // "²x": a digit-like start
    };
    for (const Case& c : cases) {
        EXPECT_EQ(can_name_a_call(c.name), c.callable) << '"' << c.name << '"';
        // Calls read only because of the configured name: text around it
        // may hold a built-in name ("lazy gettext" ends in one).
        const KeywordMap keywords = build_keyword_map({c.name});
        const std::string python_text = c.name + "(\"msg\")\nobj." + c.name + "(\"msg\")\n";
        const std::string jinja_text = "{{ " + c.name + "(\"msg\") }}";
        const std::size_t python =
            extract_python(python_text, keywords).size() - extract_python(python_text, KeywordMap{}).size();
        const std::size_t jinja =
            extract_jinja(jinja_text, keywords).size() - extract_jinja(jinja_text, KeywordMap{}).size();
        if (c.callable) {
            EXPECT_EQ(python, 2u) << '"' << c.name << '"';
        } else {
            EXPECT_EQ(python + jinja, 0u) << '"' << c.name << '"';
        }
    }
    EXPECT_FALSE(can_name_a_call("\xff"));
    // Empty, a name matches only the one the parser invents to recover from
    // broken code (`obj.("msg")`): no call anyone wrote.
    EXPECT_FALSE(can_name_a_call(""));
}

}  // namespace
}  // namespace vorlane

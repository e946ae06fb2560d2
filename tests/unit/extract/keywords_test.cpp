#include "extract/keywords.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vorlane

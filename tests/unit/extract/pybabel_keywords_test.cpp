#include "extract/pybabel_keywords.h"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

TEST(PybabelKeywords, SpecOfEachKind) {
    using K = KeywordKind;
    const std::vector<std::pair<K, std::string>> table = {
        {K::Gettext, "f"},    {K::Ngettext, "f:1,2"},  {K::Pgettext, "f:1c,2"},  {K::Npgettext, "f:1c,2,3"},
        {K::Dgettext, "f:2"}, {K::Dngettext, "f:2,3"}, {K::Dpgettext, "f:2c,3"}, {K::Dnpgettext, "f:2c,3,4"},
    };
    for (const auto& [kind, spec] : table) EXPECT_EQ(pybabel_keyword_spec("f", kind), spec) << spec;
}

TEST(PybabelKeywords, TheBuiltInNamesTheToolLacksInByteOrder) {
    EXPECT_EQ(pybabel_extract_keywords({}),
              (std::vector<std::string>{"dnpgettext:2c,3,4", "dpgettext:2c,3", "gettext_lazy", "ngettext_lazy:1,2",
                                        "pgettext_lazy:1c,2", "ugettext_lazy", "ungettext_lazy:1,2"}));
}

TEST(PybabelKeywords, ConfiguredNames) {
    // Names the tool knows with our layout add nothing ("N_" is one of its
    // defaults, "npgettext" a built-in of both); names that no call can have
    // are left out rather than split by the tool into other names.
    const std::string called = "\u00fcbersetze";  // a Unicode identifier
    const std::vector<std::string> extra = {
        "lazy_gettext", "_l",  "N_", "npgettext",  "ungettext_lazy", called, "two words",   "a:b",
        "-k",           "1st", "",   "nb\u00a0sp", "bad\xff",        "a,b",  "lazy_gettext"};
    EXPECT_EQ(pybabel_extract_keywords(extra),
              (std::vector<std::string>{"_l", "dnpgettext:2c,3,4", "dpgettext:2c,3", "gettext_lazy", "lazy_gettext",
                                        "ngettext_lazy:1,2", "pgettext_lazy:1c,2", "ugettext_lazy",
                                        "ungettext_lazy:1,2", called}));
}

TEST(PybabelKeywords, ADefaultNameReadWithAnotherLayoutGetsAnOption) {
    // The tool lets an option replace a default's layout; a name it reads as
    // we do needs none.
    const KeywordMap tool_defaults = {{"ngettext", KeywordKind::Gettext}, {"gettext", KeywordKind::Gettext}};
    const KeywordMap ours = {{"ngettext", KeywordKind::Ngettext}, {"gettext", KeywordKind::Gettext}};
    EXPECT_EQ(pybabel_keyword_specs(ours, tool_defaults), (std::vector<std::string>{"ngettext:1,2"}));
    // Every one of the tool's defaults reads as our table does.
    for (const auto& [name, kind] : pybabel_default_keywords()) {
        if (auto ours_kind = builtin_keyword_kind(name)) {
            EXPECT_EQ(*ours_kind, kind) << name;
        }
    }
}

}  // namespace
}  // namespace vorlane

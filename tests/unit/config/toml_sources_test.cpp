#include "config/toml_sources.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vorlane {
namespace {

PartialConfig with(const std::function<void(PartialConfig&)>& set) {
    PartialConfig config = PartialConfig::empty();
    set(config);
    return config;
}

struct TomlCase {
    const char* name;
    std::string text;
    std::optional<PartialConfig> expected;  // none: the document fails
};

class ConfigFileTable : public ::testing::TestWithParam<TomlCase> {};

TEST_P(ConfigFileTable, FillsPartialConfig) {
    const TomlCase& c = GetParam();
    Result<PartialConfig> result = parse_config_file(c.text);
    if (!c.expected) {
        EXPECT_FALSE(result.has_value());
        return;
    }
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(*result, *c.expected);
}

const PartialConfig kEmpty = PartialConfig::empty();

INSTANTIATE_TEST_SUITE_P(
    Records, ConfigFileTable,
    ::testing::Values(
        TomlCase{"empty_document", "", kEmpty},
        TomlCase{"all_keys",
                 "locale_dirs = ['a', \"b\"]\ndefault_locale = 'en'\ndomains = ['messages', 'admin']\n"
                 "extra_keywords = ['_l']\njinja_extensions = ['.jj']\ninlay_hint_locale = 'de'\n"
                 "pybabel_path = '/usr/bin/pybabel'\n"
                 "[diagnostics]\nselect = ['po/fuzzy']\nignore = ['po/blank']\n"
                 "severity = { 'po/fuzzy' = 'error' }\n[unchanged]\nignore = ['OK']\n",
                 with([](PartialConfig& c) {
                     c.locale_dirs = {"a", "b"};
                     c.default_locale = "en";
                     c.domains = std::vector<std::string>{"messages", "admin"};
                     c.extra_keywords = {"_l"};
                     c.jinja_extensions = {".jj"};
                     c.inlay_hint_locale = "de";
                     c.pybabel_path = "/usr/bin/pybabel";
                     c.diagnostics.select = std::vector<std::string>{"po/fuzzy"};
                     c.diagnostics.ignore = {"po/blank"};
                     c.diagnostics.severity = {{"po/fuzzy", "error"}};
                     c.unchanged.ignore = {"OK"};
                 })},
        TomlCase{"string_kinds_and_escapes",
                 "default_locale = \"\"\"\\u00e9t\\u00e9\"\"\"\ninlay_hint_locale = '''a\\b'''\n",
                 with([](PartialConfig& c) {
                     c.default_locale = "\u00e9t\u00e9";
                     c.inlay_hint_locale = "a\\b";
                 })},
        TomlCase{"texts_not_trimmed_empty_allowed", "default_locale = ' x '\npybabel_path = ''\n",
                 with([](PartialConfig& c) {
                     c.default_locale = " x ";
                     c.pybabel_path = std::filesystem::path();
                 })},
        TomlCase{"empty_arrays_for_select_and_domains_are_present", "domains = []\ndiagnostics.select = []\n",
                 with([](PartialConfig& c) {
                     c.domains = std::vector<std::string>{};
                     c.diagnostics.select = std::vector<std::string>{};
                 })},
        TomlCase{"repeats_and_order_kept", "extra_keywords = ['b', 'a', 'b']\n", with([](PartialConfig& c) {
                     c.extra_keywords = {"b", "a", "b"};
                 })},
        TomlCase{"settings_under_vorlane_table_are_unknown", "[vorlane]\ndefault_locale = 'en'\n", kEmpty},
        TomlCase{"settings_under_tool_vorlane_are_unknown", "[tool.vorlane]\ndefault_locale = 'en'\n", kEmpty},
        TomlCase{"other_capitals_are_unknown", "Default_locale = 'en'\nLOCALE_DIRS = 3\n", kEmpty},
        TomlCase{"quoted_key_names_the_same_key", "\"default_locale\" = 'en'\n",
                 with([](PartialConfig& c) { c.default_locale = "en"; })},
        TomlCase{"unknown_keys_skipped_whatever_they_hold",
                 "when = 1979-05-27T07:32:00Z\n[[things]]\na = 1\n[diagnostics]\nextra = [1, {x = 2}]\n", kEmpty},
        TomlCase{"dotted_keys", "diagnostics.ignore = ['po/x']\nunchanged.ignore = ['y']\n", with([](PartialConfig& c) {
                     c.diagnostics.ignore = {"po/x"};
                     c.unchanged.ignore = {"y"};
                 })},
        TomlCase{"severity_header_table", "[diagnostics.severity]\n\"po/fuzzy\" = 'hint'\n'msg/x' = 'none'\n",
                 with([](PartialConfig& c) {
                     c.diagnostics.severity = {{"po/fuzzy", "hint"}, {"msg/x", "none"}};
                 })},
        TomlCase{"diagnostics_empty_array_is_empty_record", "diagnostics = []\n", kEmpty},
        TomlCase{"diagnostics_array_by_position", "diagnostics = [['po/a'], ['po/b'], {'po/c' = 'hint'}, 42]\n",
                 with([](PartialConfig& c) {
                     c.diagnostics.select = std::vector<std::string>{"po/a"};
                     c.diagnostics.ignore = {"po/b"};
                     c.diagnostics.severity = {{"po/c", "hint"}};
                 })},
        TomlCase{"diagnostics_array_of_tables_fails", "[[diagnostics]]\nselect = ['po/a']\n", std::nullopt},
        TomlCase{"diagnostics_date_time_is_empty_record", "diagnostics = 2024-01-01\nunchanged = 07:32:00\n", kEmpty},
        TomlCase{"severity_date_time_is_one_reserved_entry", "diagnostics.severity = 2024-01-02\n",
                 with([](PartialConfig& c) {
                     c.diagnostics.severity = {{"<date-time>", "2024-01-02"}};
                 })},
        TomlCase{"unchanged_array_extra_elements_ignored", "unchanged = [['a'], 1979-05-27, [[1]]]\n",
                 with([](PartialConfig& c) { c.unchanged.ignore = {"a"}; })},
        TomlCase{"locale_dirs_as_string_fails_everything", "default_locale = 'en'\nlocale_dirs = 'locale'\n",
                 std::nullopt},
        TomlCase{"number_inside_list_fails", "extra_keywords = ['_l', 3]\n", std::nullopt},
        TomlCase{"non_string_severity_fails", "diagnostics.severity = { 'po/a' = 1 }\n", std::nullopt},
        TomlCase{"severity_as_array_fails", "diagnostics.severity = ['a']\n", std::nullopt},
        TomlCase{"scalar_diagnostics_fails", "diagnostics = 'all'\n", std::nullopt},
        TomlCase{"boolean_text_fails", "default_locale = true\n", std::nullopt},
        TomlCase{"table_for_list_fails", "domains = { a = 'b' }\n", std::nullopt},
        TomlCase{"syntax_error_fails", "default_locale = 'en'\nlocale_dirs = [\n", std::nullopt},
        TomlCase{"repeated_key_fails", "default_locale = 'en'\ndefault_locale = 'de'\n", std::nullopt},
        TomlCase{"table_opened_twice_fails", "[diagnostics]\nignore = []\n[diagnostics]\nselect = []\n", std::nullopt},
        TomlCase{"dotted_key_redefining_table_fails", "diagnostics = {}\ndiagnostics.ignore = []\n", std::nullopt}),
    [](const ::testing::TestParamInfo<TomlCase>& info) { return std::string(info.param.name); });

struct PyprojectCase {
    const char* name;
    std::string text;
    bool parses;
    std::optional<PyprojectWrapper> expected;
};

class PyprojectTable : public ::testing::TestWithParam<PyprojectCase> {};

TEST_P(PyprojectTable, ReachesToolVorlane) {
    const PyprojectCase& c = GetParam();
    Result<PyprojectWrapper> result = parse_pyproject_file(c.text);
    ASSERT_EQ(result.has_value(), c.parses);
    if (c.parses) {
        EXPECT_EQ(*result, *c.expected);
    }
}

PyprojectWrapper tool_with(std::optional<PartialConfig> vorlane) {
    return PyprojectWrapper{PyprojectTool{std::move(vorlane)}};
}

INSTANTIATE_TEST_SUITE_P(
    Records, PyprojectTable,
    ::testing::Values(
        PyprojectCase{"no_tool_table", "[project]\nname = 'x'\n", true, PyprojectWrapper{}},
        PyprojectCase{"root_settings_have_no_effect", "default_locale = 'en'\n", true, PyprojectWrapper{}},
        PyprojectCase{"tool_without_vorlane", "[tool.black]\nline-length = 88\n", true, tool_with(std::nullopt)},
        PyprojectCase{"empty_tool_vorlane", "[tool.vorlane]\n", true, tool_with(PartialConfig::empty())},
        PyprojectCase{"tool_vorlane_settings", "[tool.vorlane]\ndefault_locale = 'en'\n", true,
                      tool_with(with([](PartialConfig& c) { c.default_locale = "en"; }))},
        PyprojectCase{"vorlane_as_positional_array", "[tool]\nvorlane = [['loc'], 'en']\n", true,
                      tool_with(with([](PartialConfig& c) {
                          c.locale_dirs = {"loc"};
                          c.default_locale = "en";
                      }))},
        PyprojectCase{"vorlane_positional_fills_every_field_in_order",
                      "[tool]\nvorlane = [['loc'], 'en', ['messages'], ['_l'], ['.jj'], 'de', [['all']], [['x']], "
                      "'/bin/pybabel', 'beyond']\n",
                      true, tool_with(with([](PartialConfig& c) {
                          c.locale_dirs = {"loc"};
                          c.default_locale = "en";
                          c.domains = std::vector<std::string>{"messages"};
                          c.extra_keywords = {"_l"};
                          c.jinja_extensions = {".jj"};
                          c.inlay_hint_locale = "de";
                          c.diagnostics.select = std::vector<std::string>{"all"};
                          c.unchanged.ignore = {"x"};
                          c.pybabel_path = "/bin/pybabel";
                      }))},
        PyprojectCase{"vorlane_as_date_time", "[tool]\nvorlane = 2020-01-01T00:00:00\n", true,
                      tool_with(PartialConfig::empty())},
        PyprojectCase{"tool_as_string_fails", "tool = 'x'\n", false, std::nullopt},
        PyprojectCase{"vorlane_as_string_fails", "[tool]\nvorlane = 'x'\n", false, std::nullopt},
        PyprojectCase{"misfit_inside_tool_vorlane_fails", "[tool.vorlane]\ndomains = 'messages'\n", false,
                      std::nullopt},
        PyprojectCase{"syntax_error_elsewhere_fails", "[tool.vorlane]\ndefault_locale = 'en'\n[tool.other]\nkey = \n",
                      false, std::nullopt},
        PyprojectCase{"repeated_key_in_other_tool_fails",
                      "[tool.vorlane]\ndefault_locale = 'en'\n[tool.other]\na = 1\na = 2\n", false, std::nullopt}),
    [](const ::testing::TestParamInfo<PyprojectCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vorlane

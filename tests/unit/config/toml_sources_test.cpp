/*
 * Checks how vorlane.toml and pyproject.toml text become configuration records and which problems
 * their readings report. ConfigFileTable feeds parse_config_file and expects either a
 * PartialConfig or failure; PyprojectTable does the same for parse_pyproject_file reaching
 * [tool.vorlane]. TomlProblems runs read_vorlane_toml and read_pyproject_toml, requires them to
 * agree with the plain parses on success, and compares each ConfigProblem. The last test checks
 * the ConfiguredName entries a reading collects, with their lines and key paths.
 */
#include "config/toml_sources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace vorlane {
namespace {

// Expected records start from PartialConfig::empty() and differ only in the fields the lambda
// sets, so a case states just what its text changes.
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

// Each TomlCase row runs as its own test, named by the suite's name lambda.
class ConfigFileTable : public ::testing::TestWithParam<TomlCase> {};

TEST_P(ConfigFileTable, FillsPartialConfig) {
    const TomlCase& c = GetParam();
    Result<PartialConfig> result = parse_config_file(c.text);
    // A row without a record only checks that parsing fails; the error text is compared in
    // TomlProblems instead.
    if (!c.expected) {
        EXPECT_FALSE(result.has_value());
        return;
    }
    // The parse error is printed if an expected success fails, before the records are compared.
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(*result, *c.expected);
}

// The record of a document that sets nothing, including one that holds only unknown keys or
// settings nested under [vorlane] or [tool.vorlane].
const PartialConfig kEmpty = PartialConfig::empty();

// The final lambda turns each row's name into its test name, so names must be unique and valid
// test identifiers.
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
                     // Severity values are stored as written; the name is not checked here, and
                     // the TomlNames test below keeps 'bogus' as well.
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
                     // Text values are not trimmed, and an empty pybabel_path is kept as an empty
                     // path rather than as no setting.
                     c.default_locale = " x ";
                     c.pybabel_path = std::filesystem::path();
                 })},
        TomlCase{"empty_arrays_for_select_and_domains_are_present", "domains = []\ndiagnostics.select = []\n",
                 with([](PartialConfig& c) {
                     // An empty array for domains or diagnostics.select is a set, empty list,
                     // distinct from the key being absent.
                     c.domains = std::vector<std::string>{};
                     c.diagnostics.select = std::vector<std::string>{};
                 })},
        TomlCase{"repeats_and_order_kept", "extra_keywords = ['b', 'a', 'b']\n", with([](PartialConfig& c) {
                     // Lists keep duplicates and their written order.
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
                     // In array form, diagnostics' elements fill select, ignore and severity by
                     // position; the fourth element, 42, is extra and left out of the record.
                     c.diagnostics.select = std::vector<std::string>{"po/a"};
                     c.diagnostics.ignore = {"po/b"};
                     c.diagnostics.severity = {{"po/c", "hint"}};
                 })},
        TomlCase{"diagnostics_array_of_tables_fails", "[[diagnostics]]\nselect = ['po/a']\n", std::nullopt},
        TomlCase{"diagnostics_date_time_is_empty_record", "diagnostics = 2024-01-01\nunchanged = 07:32:00\n", kEmpty},
        TomlCase{"severity_date_time_is_one_reserved_entry", "diagnostics.severity = 2024-01-02\n",
                 with([](PartialConfig& c) {
                     // A date-time under severity becomes a single entry whose code is
                     // "<date-time>" and whose value is the date's text; TomlProblems reports it
                     // as naming no code.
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

// parses tells whether parse_pyproject_file succeeds; expected is read only when it does.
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
    // Success is asserted first, so a row with parses false never dereferences its empty expected.
    ASSERT_EQ(result.has_value(), c.parses);
    if (c.parses) {
        EXPECT_EQ(*result, *c.expected);
    }
}

// Wraps a record as tool.vorlane: std::nullopt gives a [tool] table without vorlane, distinct from
// PyprojectWrapper{}, which has no tool table at all.
PyprojectWrapper tool_with(std::optional<PartialConfig> vorlane) {
    return PyprojectWrapper{PyprojectTool{std::move(vorlane)}};
}

// Rows separate no tool table, a tool table without vorlane and an empty [tool.vorlane]; settings
// at the root of pyproject.toml have no effect, and any failure anywhere in the text fails the
// whole parse.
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
                          // The positional order is locale_dirs, default_locale, domains,
                          // extra_keywords, jinja_extensions, inlay_hint_locale, diagnostics,
                          // unchanged, pybabel_path, so the tenth element, 'beyond', is extra. The
                          // nested [['all']] and [['x']] are themselves the array forms of
                          // diagnostics and unchanged, filling only their first fields.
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

// What a reading leaves out: each problem as (line, key, message, ignored),
// the file left empty for the loader to fill.
ConfigProblem key_problem(std::uint32_t line, std::string key, std::string message) {
    // The problem drops only the named key and reading goes on; ConfigIgnored::Key records that.
    return ConfigProblem{{}, line, std::move(key), std::move(message), ConfigIgnored::Key};
}
// The line is optional because a whole-file problem need not point at one.
ConfigProblem file_problem(std::optional<std::uint32_t> line, std::string key, std::string message) {
    return ConfigProblem{{}, line, std::move(key), std::move(message), ConfigIgnored::WholeFile};
}

struct ProblemCase {
    const char* name;
    bool pyproject;
    std::string text;
    std::vector<ConfigProblem> expected;
};

class TomlProblems : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(TomlProblems, ReportsWhatIsLeftOut) {
    const ProblemCase& c = GetParam();
    // For pyproject.toml only success is compared with the plain parse; for vorlane.toml the
    // records must also be equal, so collecting problems never changes the record read.
    if (c.pyproject) {
        TomlReading<PyprojectWrapper> reading = read_pyproject_toml(c.text);
        EXPECT_EQ(reading.record.has_value(), parse_pyproject_file(c.text).has_value());
        EXPECT_EQ(reading.problems, c.expected);
    } else {
        TomlReading<PartialConfig> reading = read_vorlane_toml(c.text);
        Result<PartialConfig> parsed = parse_config_file(c.text);
        ASSERT_EQ(reading.record.has_value(), parsed.has_value());
        if (parsed) {
            EXPECT_EQ(*reading.record, *parsed);
        }
        EXPECT_EQ(reading.problems, c.expected);
    }
}

// Unknown keys are reported one each, in written order, with their full dotted path; a value of
// the wrong kind drops the whole file at the line of that value, counting array elements from 1;
// extra positional elements are named singly or as a range; syntax errors quote the TOML reader's
// message with an empty key.
INSTANTIATE_TEST_SUITE_P(
    Problems, TomlProblems,
    ::testing::Values(
        ProblemCase{"valid_document_has_none",
                    false,
                    "locale_dirs = ['a']\ndomains = []\n[diagnostics]\nselect = ['all']\n"
                    "severity = { 'po/fuzzy' = 'hint' }\n[unchanged]\nignore = ['x']\n",
                    {}},
        ProblemCase{
            "unknown_keys_by_line_not_by_name",
            false,
            "locale_dir = ['a']\n\ndefault_locale = 'en'\nbabel = 1\n[diagnostics]\nselct = []\n"
            "[unchanged]\nignor = []\n",
            {key_problem(1, "locale_dir", "unknown key 'locale_dir'"), key_problem(4, "babel", "unknown key 'babel'"),
             key_problem(6, "diagnostics.selct", "unknown key 'diagnostics.selct'"),
             key_problem(8, "unchanged.ignor", "unknown key 'unchanged.ignor'")}},
        ProblemCase{"unknown_dotted_and_table_keys",
                    false,
                    "diagnostics.selct = []\n[[things]]\na = 1\n[tool.vorlane]\nx = 1\n",
                    {key_problem(1, "diagnostics.selct", "unknown key 'diagnostics.selct'"),
                     key_problem(2, "things", "unknown key 'things'"), key_problem(4, "tool", "unknown key 'tool'")}},
        ProblemCase{"unusual_key_quoted",
                    false,
                    "\"a.b\\n\" = 1\n",
                    {key_problem(1, "\"a.b\\n\"", "unknown key '\"a.b\\n\"'")}},
        ProblemCase{"string_for_list_ignores_the_file",
                    false,
                    "locale_dir = ['x']\nlocale_dirs = \"src/x\"\n",
                    {file_problem(2, "locale_dirs", "'locale_dirs' must be an array of strings, not a string")}},
        ProblemCase{"element_of_wrong_kind",
                    false,
                    "extra_keywords = [\n  '_l',\n  3,\n]\n",
                    {file_problem(3, "extra_keywords",
                                  "'extra_keywords' must be an array of strings, but element 2 is an integer")}},
        ProblemCase{"severity_name_of_wrong_kind",
                    false,
                    "[diagnostics.severity]\n'po/fuzzy' = 1\n",
                    {file_problem(2, "diagnostics.severity.\"po/fuzzy\"",
                                  "'diagnostics.severity.\"po/fuzzy\"' must be a string, not an integer")}},
        ProblemCase{"record_of_wrong_kind",
                    false,
                    "diagnostics = 'all'\n",
                    {file_problem(1, "diagnostics", "'diagnostics' must be a table, not a string")}},
        ProblemCase{"array_form_element_of_wrong_kind",
                    false,
                    "diagnostics = ['po/fuzzy']\n",
                    {file_problem(1, "diagnostics.select",
                                  "'diagnostics.select' must be an array of strings, not a string "
                                  "(element 1 of the array 'diagnostics')")}},
        ProblemCase{
            "array_form_extra_elements",
            false,
            "diagnostics = [[], [], {}, 42, 'x']\nunchanged = [[], 1]\n",
            {key_problem(1, "diagnostics",
                         "'diagnostics' as an array sets 3 keys by position; elements 4 to 5 are extra"),
             key_problem(2, "unchanged", "'unchanged' as an array sets 1 key by position; element 2 is extra")}},
        ProblemCase{"date_times_set_nothing",
                    false,
                    "unchanged = 07:32:00\ndiagnostics.severity = 2024-01-02\n",
                    {key_problem(1, "unchanged", "'unchanged' is a time, which sets nothing"),
                     key_problem(2, "diagnostics.severity",
                                 "'diagnostics.severity' is a date, which names no diagnostic code")}},
        ProblemCase{"missing_bracket",
                    false,
                    "locale_dirs = [\"a\"\ndefault_locale = 'en'\n",
                    {file_problem(2, "",
                                  "cannot be parsed (Error while parsing array: expected comma or closing ']', "
                                  "saw 'd')")}},
        ProblemCase{"repeated_key",
                    false,
                    "a = 1\na = 2\n",
                    {file_problem(2, "",
                                  "cannot be parsed (Error while parsing key-value pair: cannot redefine existing "
                                  "integer 'a')")}},
        ProblemCase{"other_tools_keys_never_reported",
                    true,
                    "extra = 1\n[project]\nname = 'x'\n[tool.black]\nline-length = 88\n[[tool.other]]\na = 1\n",
                    {}},
        ProblemCase{"keys_inside_tool_vorlane_reported",
                    true,
                    "[tool.black]\nx = 1\n[tool.vorlane]\nlocale_dir = ['a']\n[tool.vorlane.diagnostics]\n"
                    "selct = []\n",
                    {key_problem(4, "tool.vorlane.locale_dir", "unknown key 'tool.vorlane.locale_dir'"),
                     key_problem(6, "tool.vorlane.diagnostics.selct", "unknown key 'tool.vorlane.diagnostics.selct'")}},
        ProblemCase{"tool_vorlane_as_array_with_extras",
                    true,
                    "[tool]\nvorlane = [[], 'en', [], [], [], 'de', [], [], '/bin/pybabel', 'beyond']\n",
                    {key_problem(2, "tool.vorlane",
                                 "'tool.vorlane' as an array sets 9 keys by position; element 10 is extra")}},
        ProblemCase{"misfit_inside_tool_vorlane",
                    true,
                    "[tool.vorlane]\ndomains = 'messages'\n",
                    {file_problem(2, "tool.vorlane.domains",
                                  "'tool.vorlane.domains' must be an array of strings, not a string")}},
        // The reader tells every failure; the loader decides whether the file concerns us.
        ProblemCase{"misfit_of_tool_itself",
                    true,
                    "tool = 'x'\n",
                    {file_problem(1, "tool", "'tool' must be a table, not a string")}}),
    [](const ::testing::TestParamInfo<ProblemCase>& info) { return std::string(info.param.name); });

// The names a document gives, with their lines and key paths: each string of
// the code lists and of extra_keywords, and each severity entry at its
// code's line; in pyproject.toml only those of [tool.vorlane]. A document
// that fails gives none.
TEST(TomlNames, EachConfiguredNameWithItsLine) {
    using K = ConfiguredName::Kind;
    // Builds an expected name with no file; severity stays empty for every kind but Severity.
    const auto name = [](K kind, std::uint32_t line, std::string key, std::string text, std::string severity = {}) {
        return ConfiguredName{kind, {}, line, std::move(key), std::move(text), std::move(severity)};
    };
    const TomlReading<PartialConfig> own = read_vorlane_toml(
        "extra_keywords = ['_l',\n  'lazy_gettext:1']\nunchanged.ignore = ['po/x']\n[diagnostics]\n"
        "select = ['all', 'po/fuzy']\nignore = []\n[diagnostics.severity]\n'po/fuzzy' = 'bogus'\n"
        "'po/blank' = 'hint'\n");
    ASSERT_TRUE(own.record.has_value());
    std::vector<ConfiguredName> names = own.names;
    std::stable_sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.line < b.line; });
    EXPECT_EQ(names, (std::vector<ConfiguredName>{
                         name(K::Keyword, 1, "extra_keywords", "_l"),
                         name(K::Keyword, 2, "extra_keywords", "lazy_gettext:1"),
                         name(K::Code, 5, "diagnostics.select", "all"),
                         name(K::Code, 5, "diagnostics.select", "po/fuzy"),
                         name(K::Severity, 8, "diagnostics.severity", "po/fuzzy", "bogus"),
                         name(K::Severity, 9, "diagnostics.severity", "po/blank", "hint"),
                     }));

    // Only [tool.vorlane] contributes, with keys prefixed by tool.vorlane; another tool's
    // extra_keywords yields nothing.
    const TomlReading<PyprojectWrapper> pyproject = read_pyproject_toml(
        "[tool.other]\nextra_keywords = ['a:1']\n[tool.vorlane]\ndiagnostics = { ignore = ['msg/x'] }\n");
    EXPECT_EQ(pyproject.names,
              (std::vector<ConfiguredName>{name(K::Code, 4, "tool.vorlane.diagnostics.ignore", "msg/x")}));

    // Written as an array, the record's fields are named by position.
    EXPECT_EQ(read_vorlane_toml("diagnostics = [['po/a'], ['po/b']]\n").names,
              (std::vector<ConfiguredName>{name(K::Code, 1, "diagnostics.select", "po/a"),
                                           name(K::Code, 1, "diagnostics.ignore", "po/b")}));
    EXPECT_TRUE(read_vorlane_toml("extra_keywords = ['a:1']\nlocale_dirs = 'x'\n").names.empty());
    EXPECT_TRUE(read_vorlane_toml("extra_keywords = ['a:1'\n").names.empty());
}

}  // namespace
}  // namespace vorlane

/*
 * Tests load_config and load_config_with_problems against real files in a temporary root. Sources
 * are applied on top of default_config() in the order babel.cfg, vorlane.toml, then
 * pyproject.toml's [tool.vorlane], each later one overriding or extending the earlier. A file that
 * is missing, unreadable, not regular, not UTF-8, unparsable or wrongly shaped is dropped whole
 * while the others still count. The problems variant reports such failures only for files or
 * sections that concern this tool.
 */
#include "config/config.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>

#include "test_support/temp_dir.h"
#include "test_support/unprivileged.h"

namespace vorlane {
namespace {

using Texts = std::vector<std::string>;

TEST(DefaultConfig, HasTheDocumentedDefaults) {
    Config config = default_config();
    EXPECT_EQ(config.diagnostics.select, Texts{"all"});
    EXPECT_EQ(config.jinja_extensions, (Texts{".html", ".jinja2", ".j2"}));
    EXPECT_TRUE(config.locale_dirs.empty());
    EXPECT_TRUE(config.extra_keywords.empty());
    EXPECT_TRUE(config.diagnostics.ignore.empty());
    EXPECT_TRUE(config.diagnostics.severity.empty());
    EXPECT_TRUE(config.unchanged.ignore.empty());
    EXPECT_FALSE(config.default_locale || config.domains || config.inlay_hint_locale || config.pybabel_path);
    // Ties the two routes together: an empty partial adds nothing to the defaults.
    EXPECT_EQ(config_from_partial(PartialConfig::empty()), config);
}

TEST(LoadConfig, RootWithoutFilesGivesDefaults) {
    TempDir root;
    EXPECT_EQ(load_config(root.path()), default_config());
    // A root that does not exist loads like an empty one, not as an error.
    EXPECT_EQ(load_config(root.path() / "does-not-exist"), default_config());
}

// Three sources written to a fresh root; `check` looks at the loaded Config.
struct LoadCase {
    const char* name;
    std::string babel_cfg;  // empty: file not written
    std::string vorlane_toml;
    std::string pyproject_toml;
    std::function<void(Config&)> expect;  // applied to the default Config
};

class LoadConfigTable : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadConfigTable, FoldsSourcesInOrder) {
    const LoadCase& c = GetParam();
    TempDir root;
    // Only non-empty texts are written, so an empty string in a row means the file is absent, not
    // present and empty.
    if (!c.babel_cfg.empty()) root.write("babel.cfg", c.babel_cfg);
    if (!c.vorlane_toml.empty()) root.write("vorlane.toml", c.vorlane_toml);
    if (!c.pyproject_toml.empty()) root.write("pyproject.toml", c.pyproject_toml);
    Config expected = default_config();
    // The row's lambda edits the defaults into the expected result, so each row states only what
    // its sources change.
    c.expect(expected);
    EXPECT_EQ(load_config(root.path()), expected);
}

// Merge rules shown by the rows. Scalars and domains are replaced only when a later source gives
// them. jinja_extensions, extra_keywords and locale_dirs keep the earlier list when a later one is
// empty, but domains = [] and select = [] stay as given. Ignore lists are appended with duplicates
// kept, and severity maps merge code by code with later values winning. For example,
// default_locale a, b and c from the three files gives c.
INSTANTIATE_TEST_SUITE_P(
    Precedence, LoadConfigTable,
    ::testing::Values(
        LoadCase{"pyproject_wins_over_vorlane_toml_over_babel_cfg", "[vorlane]\ndefault_locale = a\n",
                 "default_locale = 'b'\n", "[tool.vorlane]\ndefault_locale = 'c'\n",
                 [](Config& c) { c.default_locale = "c"; }},
        LoadCase{"vorlane_toml_wins_over_babel_cfg", "[vorlane]\ndefault_locale = a\nlocale_dirs = x\n",
                 "default_locale = 'b'\n", "",
                 [](Config& c) {
                     c.default_locale = "b";
                     // locale_dirs comes from babel.cfg, since vorlane.toml does not set it.
                     c.locale_dirs = {"x"};
                 }},
        LoadCase{"empty_plain_list_leaves_earlier_list", "[vorlane]\njinja_extensions = .jj\nextra_keywords = _l\n",
                 "jinja_extensions = []\nextra_keywords = []\nlocale_dirs = []\n", "",
                 [](Config& c) {
                     // babel.cfg's list replaced the default extensions outright, and
                     // vorlane.toml's empty lists did not undo that.
                     c.jinja_extensions = {".jj"};
                     c.extra_keywords = {"_l"};
                 }},
        LoadCase{"empty_domains_given_stays_empty", "", "domains = []\n", "", [](Config& c) { c.domains = Texts{}; }},
        LoadCase{"empty_domains_replaces_earlier_domains", "", "domains = ['a']\n", "[tool.vorlane]\ndomains = []\n",
                 [](Config& c) { c.domains = Texts{}; }},
        LoadCase{"empty_select_given_is_not_all", "", "", "[tool.vorlane.diagnostics]\nselect = []\n",
                 [](Config& c) { c.diagnostics.select = {}; }},
        LoadCase{"select_not_given_in_later_source_keeps_earlier", "", "diagnostics.select = ['po/fuzzy']\n",
                 "[tool.vorlane.diagnostics]\nignore = []\n", [](Config& c) { c.diagnostics.select = {"po/fuzzy"}; }},
        LoadCase{"ignore_lists_appended_in_order", "", "diagnostics.ignore = ['po/fuzzy', 'po/x']\n",
                 "[tool.vorlane.diagnostics]\nignore = ['po/blank', 'po/x']\n",
                 [](Config& c) {
                     // The later list follows the earlier one, and po/x appears twice because
                     // duplicates are not removed.
                     c.diagnostics.ignore = {"po/fuzzy", "po/x", "po/blank", "po/x"};
                 }},
        LoadCase{"unchanged_ignore_appended", "", "unchanged.ignore = ['a']\n",
                 "[tool.vorlane.unchanged]\nignore = ['b']\n",
                 [](Config& c) {
                     c.unchanged.ignore = {"a", "b"};
                 }},
        LoadCase{"severity_merged_code_by_code", "",
                 "[diagnostics.severity]\n'po/fuzzy' = 'error'\n'po/blank' = 'warning'\n",
                 "[tool.vorlane.diagnostics.severity]\n'po/fuzzy' = 'hint'\n'msg/x' = 'none'\n",
                 [](Config& c) {
                     // po/fuzzy takes pyproject's hint, po/blank survives from vorlane.toml and
                     // msg/x is added; values are kept as written, 'none' included.
                     c.diagnostics.severity = {{"po/fuzzy", "hint"}, {"po/blank", "warning"}, {"msg/x", "none"}};
                 }},
        LoadCase{"optional_fields_replaced_only_when_given", "",
                 "inlay_hint_locale = 'de'\npybabel_path = 'bin/pybabel'\n", "[tool.vorlane]\n",
                 [](Config& c) {
                     c.inlay_hint_locale = "de";
                     // An empty [tool.vorlane] table sets nothing, so vorlane.toml's values stand.
                     c.pybabel_path = "bin/pybabel";
                 }},
        LoadCase{"empty_default_locale_from_babel_cfg_is_present", "[vorlane]\ndefault_locale =\n", "", "",
                 [](Config& c) { c.default_locale = ""; }},
        LoadCase{"syntax_error_drops_vorlane_toml_only", "[vorlane]\nlocale_dirs = a\n",
                 "default_locale = 'b'\nextra_keywords = [\n", "[tool.vorlane]\ninlay_hint_locale = 'c'\n",
                 [](Config& c) {
                     // The unterminated array drops vorlane.toml's valid default_locale too, while
                     // babel.cfg and pyproject.toml still apply.
                     c.locale_dirs = {"a"};
                     c.inlay_hint_locale = "c";
                 }},
        LoadCase{"misfit_drops_whole_vorlane_toml", "", "default_locale = 'b'\nlocale_dirs = 'loc'\n", "",
                 [](Config&) {}},
        LoadCase{"pyproject_without_tool_vorlane_contributes_nothing", "", "default_locale = 'b'\n",
                 "default_locale = 'c'\n[tool.black]\nx = 1\n", [](Config& c) { c.default_locale = "b"; }},
        LoadCase{"pyproject_syntax_error_elsewhere_drops_its_settings", "", "",
                 "[tool.vorlane]\ndefault_locale = 'c'\n[project\n", [](Config&) {}}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST(LoadConfig, InvalidUtf8FileIsAbsent) {
    TempDir root;
    // Invalid bytes even on a comment line make the whole file count as absent, losing the valid
    // settings above them.
    root.write("babel.cfg", "[vorlane]\ndefault_locale = de\n# \xff\xfe\n");
    root.write("vorlane.toml", "extra_keywords = ['_l']\n# \xc3\x28\n");
    EXPECT_EQ(load_config(root.path()), default_config());
}

TEST(LoadConfig, NonRegularFilesAreAbsent) {
    TempDir root;
    root.mkdir("babel.cfg");
    std::filesystem::create_symlink("/dev/zero", root.path() / "pyproject.toml");  // would never end
    root.write("target.toml", "default_locale = 'x'\n");
    std::filesystem::create_symlink("target.toml", root.path() / "vorlane.toml");  // links are followed
    Config expected = default_config();
    expected.default_locale = "x";
    // Only the symlinked vorlane.toml contributes; the directory and the device link are skipped
    // without reading them.
    EXPECT_EQ(load_config(root.path()), expected);
}

TEST(LoadConfig, UnreadableFileIsAbsent) {
    TempDir root;
    root.write("vorlane.toml", "default_locale = 'x'\n");
    std::filesystem::permissions(root.path(), std::filesystem::perms::all);
    // With all permissions removed from the file, loading must fall back to the defaults instead
    // of failing.
    std::filesystem::permissions(root.path() / "vorlane.toml", std::filesystem::perms::none);
    EXPECT_TRUE(run_unprivileged([&] { return load_config(root.path()) == default_config(); }));
}

TEST(LoadConfig, ReadsFilesAgainOnEveryCall) {
    TempDir root;
    root.write("vorlane.toml", "default_locale = 'a'\n");
    EXPECT_EQ(load_config(root.path()).default_locale, "a");
    // Rewriting the file between calls must change the result, so nothing is cached across calls.
    root.write("vorlane.toml", "default_locale = 'b'\n");
    EXPECT_EQ(load_config(root.path()).default_locale, "b");
}

TEST(LoadConfigProblems, ValidOrMissingFilesHaveNone) {
    TempDir root;
    EXPECT_TRUE(load_config_with_problems(root.path()).problems.empty());
    root.write("babel.cfg", "[python: **.py]\n[vorlane]\nlocale_dirs = a\n");
    root.write("vorlane.toml", "default_locale = 'b'\n[diagnostics]\nignore = ['po/fuzzy']\n");
    root.write("pyproject.toml", "[project]\nname = 'x'\n[tool.black]\nline-length = 88\n[tool.vorlane]\n");
    LoadedConfig loaded = load_config_with_problems(root.path());
    EXPECT_TRUE(loaded.problems.empty());
    // With no problems, both entry points must agree on the config.
    EXPECT_EQ(loaded.config, load_config(root.path()));
}

TEST(LoadConfigProblems, NameTheirFileInLoadOrder) {
    TempDir root;
    // Written in reverse of the expected order; problems must still follow babel.cfg,
    // vorlane.toml, pyproject.toml.
    root.write("pyproject.toml", "[tool.vorlane]\nlocale_dir = ['p']\n");
    root.write("vorlane.toml", "default_locale = 'b'\nlocale_dir = ['v']\n");
    root.write("babel.cfg", "[vorlane]\nlocale_dir = c\n");
    LoadedConfig loaded = load_config_with_problems(root.path());
    ASSERT_EQ(loaded.problems.size(), 3u);
    EXPECT_EQ(loaded.problems[0].file, root.path() / "babel.cfg");
    EXPECT_EQ(loaded.problems[1].file, root.path() / "vorlane.toml");
    EXPECT_EQ(loaded.problems[1].line, 2u);
    EXPECT_EQ(loaded.problems[2].file, root.path() / "pyproject.toml");
    // vorlane.toml's problem is on its second line, and pyproject keys are named by their full
    // dotted path from the file's root.
    EXPECT_EQ(loaded.problems[2].key, "tool.vorlane.locale_dir");
    Config expected = default_config();
    expected.default_locale = "b";
    // Unknown keys drop only themselves, so vorlane.toml's default_locale still loads.
    EXPECT_EQ(loaded.config, expected);
}

// One file written to a fresh root; the problems it gives, as described.
struct FileProblemCase {
    const char* name;
    const char* file;
    std::string text;
    std::vector<std::string> expected;  // describe_config_problem without the root
};

class LoadConfigFileProblems : public ::testing::TestWithParam<FileProblemCase> {};

TEST_P(LoadConfigFileProblems, ReportsWhatConcernsUs) {
    const FileProblemCase& c = GetParam();
    TempDir root;
    root.write(c.file, c.text);
    LoadedConfig loaded = load_config_with_problems(root.path());
    std::vector<std::string> described;
    for (const ConfigProblem& problem : loaded.problems) {
        // Cuts off the root path and its separator, so the rows can be written without the
        // temporary directory.
        described.push_back(describe_config_problem(problem).substr(root.path().native().size() + 1));
    }
    EXPECT_EQ(described, c.expected);
    // Reporting problems must never change what is loaded.
    EXPECT_EQ(loaded.config, load_config(root.path()));
}

// pyproject.toml belongs to other tools too, so its failures are reported only when its text names
// this tool, as [tool.vorlane] or, for example, in a dependency list. babel.cfg's are reported
// only when it has a [vorlane] section. The reported line is where the bad bytes or the parse
// error sit, and wrongly typed values are named with the type found.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadConfigFileProblems,
    ::testing::Values(
        FileProblemCase{"vorlane_toml_not_utf8",
                        "vorlane.toml",
                        "default_locale = 'x'\n# \xc3\x28\n",
                        {"vorlane.toml:2: is not valid UTF-8; the whole file is ignored"}},
        FileProblemCase{"vorlane_toml_misfit",
                        "vorlane.toml",
                        "locale_dirs = \"src/x\"\n",
                        {"vorlane.toml:1: 'locale_dirs' must be an array of strings, not a string; the whole file is "
                         "ignored"}},
        FileProblemCase{"pyproject_unparsable_without_us", "pyproject.toml", "[project]\nname = \n", {}},
        FileProblemCase{"pyproject_misfit_without_us", "pyproject.toml", "tool = 'x'\n", {}},
        FileProblemCase{"pyproject_not_utf8_without_us", "pyproject.toml", "[project]\nname = '\xff'\n", {}},
        FileProblemCase{"pyproject_unparsable_with_our_table",
                        "pyproject.toml",
                        "[project]\nname = \n[tool.vorlane]\nlocale_dirs = ['a']\n",
                        {"pyproject.toml:2: cannot be parsed (Error while parsing key-value pair: expected value, saw "
                         "'\\n'); the whole file is ignored"}},
        FileProblemCase{"pyproject_naming_us_otherwise",
                        "pyproject.toml",
                        "[project]\ndependencies = ['vorlane']\nname = 'a'\nname = 'b'\n",
                        {"pyproject.toml:4: cannot be parsed (Error while parsing key-value pair: cannot redefine "
                         "existing string 'name'); the whole file is ignored"}},
        FileProblemCase{"pyproject_not_utf8_with_us",
                        "pyproject.toml",
                        "[tool.vorlane]\n\nx = '\xff'\n",
                        {"pyproject.toml:3: is not valid UTF-8; the whole file is ignored"}},
        FileProblemCase{"babel_cfg_not_utf8_without_section", "babel.cfg", "[python: **.py]\n# \xff\n", {}},
        FileProblemCase{"babel_cfg_not_utf8_with_section",
                        "babel.cfg",
                        "[vorlane]\nlocale_dirs = \xff\n",
                        {"babel.cfg:2: is not valid UTF-8; the whole file is ignored"}},
        FileProblemCase{"babel_cfg_key_it_does_not_read",
                        "babel.cfg",
                        "[vorlane]\npybabel_path = /x\n",
                        {"babel.cfg:2: 'pybabel_path' is read from vorlane.toml or [tool.vorlane] in pyproject.toml, "
                         "not from babel.cfg (ignored)"}}),
    [](const ::testing::TestParamInfo<FileProblemCase>& info) { return std::string(info.param.name); });

TEST(LoadConfigProblems, OwnFileThatCannotBeReadIsReported) {
    TempDir root;
    root.mkdir("vorlane.toml");
    root.mkdir("pyproject.toml");  // other tools' file: not ours to report
    LoadedConfig loaded = load_config_with_problems(root.path());
    ASSERT_EQ(loaded.problems.size(), 1u);
    EXPECT_EQ(
        describe_config_problem(loaded.problems[0]),
        (root.path() / "vorlane.toml").string() + ": cannot be read (not a regular file); the whole file is ignored");
}

TEST(LoadConfigProblems, UnreadableOwnFileIsReported) {
    TempDir root;
    root.write("vorlane.toml", "default_locale = 'x'\n");
    std::filesystem::permissions(root.path(), std::filesystem::perms::all);
    std::filesystem::permissions(root.path() / "vorlane.toml", std::filesystem::perms::none);
    // Without privileges the unreadable file yields the defaults and exactly one WholeFile problem
    // carrying the system's error text.
    EXPECT_TRUE(run_unprivileged([&] {
        LoadedConfig loaded = load_config_with_problems(root.path());
        return loaded.config == default_config() && loaded.problems.size() == 1 &&
               loaded.problems[0].message == "cannot be read (Permission denied)" &&
               loaded.problems[0].ignored == ConfigIgnored::WholeFile;
    }));
}

}  // namespace
}  // namespace vorlane

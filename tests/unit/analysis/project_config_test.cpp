/*
 * Tests the checks that report configured names which cannot take effect (diagnostic codes,
 * severities and extra keywords), and the loader that gathers those problems together with each
 * configuration file's own problems. The first test runs each ConfiguredName through
 * configured_name_problems alone and compares the one rendered line from describe_config_problem.
 * The second test writes babel.cfg, vorlane.toml and pyproject.toml into a temporary directory and
 * checks the file and line of every problem load_project_config reports. It also checks that
 * reporting problems changes nothing that is loaded: the configuration equals what load_config
 * returns for the same directory.
 */
#include "analysis/project_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support/temp_dir.h"

namespace vorlane {
namespace {

using K = ConfiguredName::Kind;

ConfiguredName named(K kind, std::string key, std::string name, std::string severity = {}) {
    return ConfiguredName{kind, "/p/vorlane.toml", 4, std::move(key), std::move(name), std::move(severity)};
}

// One table row: a label printed on failure, the name to check, and the expected warning.
struct NameCase {
    const char* what;
    ConfiguredName name;
    std::optional<std::string> line;  // the warning, without "warning: "; none when the name is fine
};

// Each kind of name, fine and faulty, as the user reads it.
TEST(ConfiguredNameProblems, OneLinePerNameThatCannotTakeEffect) {
    // The rows pin down several rules. "all" counts as every code only under a select key. Codes
    // are matched case-sensitively, while severity names are not. An unknown code is reported
    // instead of its severity, so "po/nope" with "bogus" gives only the code line. A keyword entry
    // gets a suggested plain name only when one can be taken from it.
    const NameCase cases[] = {
        {"known code", named(K::Code, "diagnostics.select", "po/fuzzy"), std::nullopt},
        {"all in select", named(K::Code, "diagnostics.select", "all"), std::nullopt},
        {"all in ignore drops nothing", named(K::Code, "diagnostics.ignore", "all"),
         "/p/vorlane.toml:4: 'all' in 'diagnostics.ignore' ignores nothing: only 'diagnostics.select' reads it as "
         "every code"},
        {"all in the ignore of [tool.vorlane]", named(K::Code, "tool.vorlane.diagnostics.ignore", "all"),
         "/p/vorlane.toml:4: 'all' in 'tool.vorlane.diagnostics.ignore' ignores nothing: only "
         "'tool.vorlane.diagnostics.select' reads it as every code"},
        {"misspelt code", named(K::Code, "diagnostics.select", "po/fuzy"),
         "/p/vorlane.toml:4: unknown diagnostic code 'po/fuzy' in 'diagnostics.select' (ignored)"},
        {"code in another case", named(K::Code, "tool.vorlane.diagnostics.ignore", "PO/FUZZY"),
         "/p/vorlane.toml:4: unknown diagnostic code 'PO/FUZZY' in 'tool.vorlane.diagnostics.ignore' (ignored)"},
        {"severity of a known code", named(K::Severity, "diagnostics.severity", "po/fuzzy", "hint"), std::nullopt},
        {"severity name in any case", named(K::Severity, "diagnostics.severity", "po/fuzzy", "WARN"), std::nullopt},
        {"unknown severity name", named(K::Severity, "diagnostics.severity", "po/fuzzy", "bogus"),
         "/p/vorlane.toml:4: unknown severity 'bogus' for 'po/fuzzy' in 'diagnostics.severity' (the names are "
         "error, warning, information and hint); check reports its findings as warnings, the editor receives them "
         "without a severity"},
        {"severity of an unknown code", named(K::Severity, "diagnostics.severity", "po/nope", "bogus"),
         "/p/vorlane.toml:4: unknown diagnostic code 'po/nope' in 'diagnostics.severity' (ignored)"},
        {"all is no code for a severity", named(K::Severity, "diagnostics.severity", "all", "hint"),
         "/p/vorlane.toml:4: unknown diagnostic code 'all' in 'diagnostics.severity' (ignored)"},
        {"identifier", named(K::Keyword, "extra_keywords", "lazy_gettext"), std::nullopt},
        {"pybabel's spelling", named(K::Keyword, "extra_keywords", "lazy_gettext:1"),
         "/p/vorlane.toml:4: 'extra_keywords' entry 'lazy_gettext:1' can never match a call: a keyword is a plain "
         "name, without pybabel's argument positions; write 'lazy_gettext'"},
        {"dotted name", named(K::Keyword, "extra_keywords", "flask_babel.lazy_gettext"),
         "/p/vorlane.toml:4: 'extra_keywords' entry 'flask_babel.lazy_gettext' can never match a call: a call is "
         "matched by its name after the last dot (`module.name(...)` by `name`); write 'lazy_gettext'"},
        {"TOML list in babel.cfg", named(K::Keyword, "extra_keywords", "[\"lazy_gettext\""),
         "/p/vorlane.toml:4: 'extra_keywords' entry '[\"lazy_gettext\"' can never match a call: a keyword is a plain "
         "name, without brackets or quotes; write 'lazy_gettext'"},
        {"comment after a name", named(K::Keyword, "extra_keywords", "lazy_gettext  # lazy"),
         "/p/vorlane.toml:4: 'extra_keywords' entry 'lazy_gettext  # lazy' can never match a call: a '#' after a name "
         "starts no comment; write 'lazy_gettext'"},
        {"no name to suggest", named(K::Keyword, "extra_keywords", "lazy gettext"),
         "/p/vorlane.toml:4: 'extra_keywords' entry 'lazy gettext' can never match a call: it is not a Python "
         "identifier"},
        {"spec of no name", named(K::Keyword, "extra_keywords", ":1"),
         "/p/vorlane.toml:4: 'extra_keywords' entry ':1' can never match a call: a keyword is a plain name, without "
         "pybabel's argument positions"},
        {"control characters escaped", named(K::Keyword, "extra_keywords", "_l\x1b]0;x\x07"),
         "/p/vorlane.toml:4: 'extra_keywords' entry '_l\\u001B]0;x\\u0007' can never match a call: it is not a "
         "Python identifier"},
    };
    // Each name is checked on its own, so a row expects exactly 0 or 1 problems; ASSERT stops the
    // loop before problems[0] is read when the count is wrong.
    for (const NameCase& c : cases) {
        const std::vector<ConfigProblem> problems = configured_name_problems({c.name});
        ASSERT_EQ(problems.size(), c.line ? 1u : 0u) << c.what;
        if (c.line) {
            EXPECT_EQ(describe_config_problem(problems[0]), *c.line) << c.what;
            // The problem's key must be the key as written, including any tool.vorlane. prefix,
            // matching the key quoted in the message.
            EXPECT_EQ(problems[0].key, c.name.key) << c.what;
        }
    }
}

// Loading merges the names' problems with the files' own, file by file in
// the order the sources are read and by line within a file; a valid
// configuration has none.
TEST(LoadProjectConfig, ProblemsByFileThenLine) {
    const TempDir dir;
    dir.write("babel.cfg", "[vorlane]\nextra_keywords = _l:1\nlocale_dir = x\n");
    dir.write("vorlane.toml",
              "[diagnostics]\nselct = []\nseverity = { 'po/fuzzy' = 'loud' }\nbogus = 1\n"
              "ignore = ['po/fuzy']\n");
    dir.write("pyproject.toml", "[tool.vorlane]\nextra_keywords = ['a.b']\n");
    const LoadedConfig loaded = load_project_config(dir.path());
    std::vector<std::pair<std::string, std::uint32_t>> places;
    for (const ConfigProblem& problem : loaded.problems) {
        // A problem without a line is recorded as 0, so it would show up as {file, 0} and fail the
        // comparison.
        places.emplace_back(problem.file.filename().native(), problem.line.value_or(0));
    }
    // The files come in the order the sources are read (babel.cfg, vorlane.toml, pyproject.toml),
    // not in file-name order, and by ascending line within each file.
    EXPECT_EQ(places, (std::vector<std::pair<std::string, std::uint32_t>>{{"babel.cfg", 2},
                                                                          {"babel.cfg", 3},
                                                                          {"vorlane.toml", 2},
                                                                          {"vorlane.toml", 3},
                                                                          {"vorlane.toml", 4},
                                                                          {"vorlane.toml", 5},
                                                                          {"pyproject.toml", 2}}));
    EXPECT_EQ(loaded.config, load_config(dir.path())) << "telling changes nothing that is loaded";

    // The second round rewrites all three files with valid content. It covers "all" in select, a
    // severity name in mixed case ("Hint") and a dotted diagnostics.select key inside
    // [tool.vorlane], none of which may give a problem.
    dir.write("babel.cfg", "[python: **.py]\n[vorlane]\nextra_keywords = lazy_gettext, _l\n");
    dir.write("vorlane.toml",
              "extra_keywords = ['\xc3\xbc']\n[diagnostics]\nselect = ['all']\nignore = ['po/fuzzy']\n"
              "severity = { 'po/fuzzy' = 'Hint', 'msg/unknown-id' = 'error' }\n");
    dir.write("pyproject.toml", "[tool.vorlane]\ndiagnostics.select = ['po/blank', 'msg/unknown-id']\n");
    EXPECT_TRUE(load_project_config(dir.path()).problems.empty());
}

}  // namespace
}  // namespace vorlane

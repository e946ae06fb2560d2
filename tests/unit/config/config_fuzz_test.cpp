// Any byte sequence given to the configuration readers yields a value or a
// failure, never a crash. Deterministic seeds keep failures reproducible.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "config/babel_cfg.h"
#include "config/config.h"
#include "config/toml_sources.h"
#include "test_support/temp_dir.h"

namespace vorlane {
namespace {

// One text shaped like each of babel.cfg, vorlane.toml and pyproject.toml, in that order. Cutting
// and mutating them explores inputs close to the syntax the readers accept.
const std::vector<std::string> kSeeds{
    "[vorlane]\nlocale_dirs = \"a\", b ,\ndefault_locale = de\n[python: **.py]\n",
    "locale_dirs = ['a']\ndomains = []\n[diagnostics]\nselect = ['all']\nseverity = { 'po/fuzzy' = 'hint' }\n"
    "[unchanged]\nignore = ['x']\n",
    "[tool.vorlane]\ndiagnostics = [['a'], ['b'], {'c' = 'd'}]\nunchanged = 1979-05-27T07:32:00Z\n"
    "[[tool.other]]\nv = \"\"\"multi\nline\\u00e9\"\"\"\nw = '''lit'''\nn = [1, 2.5, true, inf]\n",
};

// Pieces that steer random text towards the syntax the readers care about.
const std::vector<std::string> kTokens{"[",
                                       "]",
                                       "[[",
                                       "]]",
                                       "{",
                                       "}",
                                       "=",
                                       ",",
                                       ".",
                                       "\"",
                                       "'",
                                       "\"\"\"",
                                       "'''",
                                       "\n",
                                       "\r\n",
                                       " ",
                                       "#",
                                       ";",
                                       "\\u00e9",
                                       "\\",
                                       "vorlane",
                                       "tool",
                                       "locale_dirs",
                                       "domains",
                                       "diagnostics",
                                       "select",
                                       "severity",
                                       "unchanged",
                                       "ignore",
                                       "default_locale",
                                       "1979-05-27",
                                       "07:32:00",
                                       "T",
                                       "Z",
                                       "+01:00",
                                       "1",
                                       "-0.5e3",
                                       "true",
                                       "nan",
                                       "\xc3\xa9",
                                       "\xff",
                                       "\xe2\x80",
                                       std::string("\0", 1),
                                       "\u3000"};

// Every problem a reader reports is described on one line.
void expect_one_line_each(const std::vector<ConfigProblem>& problems) {
    // A CR or LF left in a description would split one problem across lines; the offending text is
    // printed with the failure.
    for (const ConfigProblem& problem : problems) {
        const std::string line = describe_config_problem(problem);
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    }
}

// Every text goes to all three readers, whatever file it resembles, so each reader sees every
// shape of input.
void feed(const std::string& text) {
    expect_one_line_each(read_babel_cfg(text).problems);
    expect_one_line_each(read_vorlane_toml(text).problems);
    expect_one_line_each(read_pyproject_toml(text).problems);
}

TEST(ConfigReadersFuzz, RandomBytes) {
    std::mt19937 random(20240521);
    // Lengths 0 to 200 include the empty text, and bytes span every value from 0 to 255, NUL
    // included.
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(0, 200);
    for (int i = 0; i < 1500; ++i) {
        std::string text(static_cast<std::size_t>(length(random)), '\0');
        for (char& c : text) c = static_cast<char>(byte(random));
        feed(text);
    }
}

TEST(ConfigReadersFuzz, RandomTokens) {
    std::mt19937 random(7);
    // Up to 60 tokens per text, so brackets, quotes, keys and line breaks combine far more often
    // than they would among random bytes.
    std::uniform_int_distribution<std::size_t> token(0, kTokens.size() - 1);
    std::uniform_int_distribution<int> count(0, 60);
    for (int i = 0; i < 2000; ++i) {
        std::string text;
        for (int n = count(random); n > 0; --n) text += kTokens[token(random)];
        feed(text);
    }
}

TEST(ConfigReadersFuzz, TruncatedAndMutatedSeeds) {
    std::mt19937 random(99);
    std::uniform_int_distribution<int> byte(0, 255);
    for (const std::string& seed : kSeeds) {
        // Every prefix of each seed, from empty to whole, so text cut off inside a string, table
        // or escape is covered.
        for (std::size_t cut = 0; cut <= seed.size(); ++cut) feed(seed.substr(0, cut));
        // Each mutation overwrites one byte of a fresh copy, so a text differs from its seed in at
        // most one position.
        std::uniform_int_distribution<std::size_t> where(0, seed.size() - 1);
        for (int i = 0; i < 300; ++i) {
            std::string text = seed;
            text[where(random)] = static_cast<char>(byte(random));
            feed(text);
        }
    }
}

TEST(ConfigReadersFuzz, DeepNestingDoesNotOverflow) {
    // 100000 copies of each opener build arrays, inline tables, dotted keys or table headers
    // nested 100000 deep. Finishing without a crash is the check.
    for (const char* open : {"[", "{a=", "x.", "[[a"}) {
        std::string text = "locale_dirs = ";
        for (int i = 0; i < 100000; ++i) text += open;
        feed(text);
    }
}

TEST(ConfigReadersFuzz, LoadConfigOnRandomFiles) {
    std::mt19937 random(3);
    std::uniform_int_distribution<std::size_t> token(0, kTokens.size() - 1);
    TempDir root;
    for (int i = 0; i < 30; ++i) {
        for (const char* name : {"babel.cfg", "vorlane.toml", "pyproject.toml"}) {
            std::string text = kSeeds[static_cast<std::size_t>(i) % kSeeds.size()];
            // random() % (size + 1) lets an insertion land anywhere, including after the last
            // character; five tokens go into each file.
            for (int n = 0; n < 5; ++n) text.insert(random() % (text.size() + 1), kTokens[token(random)]);
            root.write(name, text);
        }
        // All three files are loaded together, so damage in one meets the precedence and dropping
        // rules applied to the others.
        LoadedConfig loaded = load_config_with_problems(root.path());
        // No token or seed names jinja_extensions, so it must keep its non-empty default whatever
        // else the damage did.
        EXPECT_FALSE(loaded.config.jinja_extensions.empty());
        expect_one_line_each(loaded.problems);
    }
}

}  // namespace
}  // namespace vorlane

/*
 * Tests two filters over diagnostic lists. apply_diagnostics_config keeps or drops diagnostics by
 * their text code through select and ignore lists, and rewrites severities by exact code.
 * filter_noqa drops diagnostics whose start line in the source text carries a noqa marker. Small
 * builders make warning diagnostics at a chosen line with a chosen code, and codes_of flattens a
 * result into code strings so table cases compare as plain vectors. Each case builds a fresh
 * config, so no state passes between cases.
 */
#include "features/diagnostics/diagnostic_filter.h"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

// Builds a diagnostic spanning columns 4 to 9 of one line; filter_noqa looks only at the start
// line. The default Warning severity gives SeverityNames a fixed value to compare against for
// codes it leaves alone.
Diagnostic diagnostic_at(std::uint32_t line, std::optional<DiagnosticCode> code,
                         std::optional<DiagnosticSeverity> severity = DiagnosticSeverity::Warning) {
    Diagnostic d;
    d.range = ByteRange{{line, 4}, {line, 9}};
    d.code = std::move(code);
    d.severity = severity;
    d.message = "m";
    return d;
}

Diagnostic coded(std::string code) { return diagnostic_at(0, DiagnosticCode{std::move(code)}); }

std::vector<std::string> codes_of(const std::vector<Diagnostic>& diagnostics) {
    std::vector<std::string> codes;
    for (const auto& d : diagnostics) codes.push_back(d.code_text() ? *d.code_text() : std::string("<none>"));
    return codes;
}

// Holds po/fuzzy twice so the cases show that filtering keeps duplicates and input order instead
// of collapsing by code.
const std::vector<Diagnostic> kMixed = {coded("msg/unknown-id"), coded("po/fuzzy"), coded("proj/unused-id"),
                                        coded("po/fuzzy")};

TEST(ApplyDiagnosticsConfig, SelectAndIgnore) {
    using Codes = std::vector<std::string>;
    struct Case {
        const char* name;
        Codes select;
        Codes ignore;
        Codes kept;
    };
    // Each case gives select, ignore and the codes expected to survive, in input order. Only exact
    // codes and the exact word "all" select. Prefixes, globs and other casings select nothing, and
    // an empty select keeps nothing. Ignore removes a code even when it is selected, while "all"
    // has no effect inside ignore.
    const Case cases[] = {
        {"default", {"all"}, {}, {"msg/unknown-id", "po/fuzzy", "proj/unused-id", "po/fuzzy"}},
        {"one code", {"msg/unknown-id"}, {}, {"msg/unknown-id"}},
        {"code and all", {"msg/unknown-id", "all"}, {}, {"msg/unknown-id", "po/fuzzy", "proj/unused-id", "po/fuzzy"}},
        {"empty select", {}, {}, {}},
        {"no prefixes", {"po", "po/", "msg/*"}, {}, {}},
        {"all is case-sensitive", {"ALL"}, {}, {}},
        {"ignore wins over select", {"po/fuzzy", "msg/unknown-id"}, {"po/fuzzy"}, {"msg/unknown-id"}},
        {"ignore with select all", {"all"}, {"proj/unused-id"}, {"msg/unknown-id", "po/fuzzy", "po/fuzzy"}},
        {"all means nothing in ignore", {"all"}, {"all"}, {"msg/unknown-id", "po/fuzzy", "proj/unused-id", "po/fuzzy"}},
    };
    for (const auto& c : cases) {
        DiagnosticsConfig config;
        config.select = c.select;
        config.ignore = c.ignore;
        // The case name is streamed into the failure message so a failing row can be told apart.
        EXPECT_EQ(codes_of(apply_diagnostics_config(kMixed, config)), c.kept) << c.name;
    }
}

TEST(ApplyDiagnosticsConfig, DefaultLeavesEverythingUnchanged) {
    // A default-constructed config must hand back a list equal to the input, so the defaults
    // select everything and change nothing.
    EXPECT_EQ(apply_diagnostics_config(kMixed, DiagnosticsConfig{}), kMixed);
}

TEST(ApplyDiagnosticsConfig, DiagnosticsWithoutTextCodePassUnchanged) {
    DiagnosticsConfig config;
    // The empty select drops text-coded diagnostics such as po/fuzzy. The numeric code 7 and the
    // code-less diagnostic still pass, and the severity key "7" does not reach the numeric code,
    // so both come back equal to their inputs.
    config.select = {};
    config.severity = {{"7", "error"}};
    const std::vector<Diagnostic> input = {diagnostic_at(0, DiagnosticCode{std::int32_t{7}}),
                                           diagnostic_at(1, std::nullopt), coded("po/fuzzy")};
    const auto kept = apply_diagnostics_config(input, config);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0], input[0]);
    EXPECT_EQ(kept[1], input[1]);
}

TEST(ApplyDiagnosticsConfig, SeverityNames) {
    struct Case {
        std::string name;
        std::optional<DiagnosticSeverity> severity;
    };
    // Severity names match without regard to case against error, warn or warning, info or
    // information, and hint. Other words, names with a surrounding blank, the empty string and a
    // non-ASCII capital all yield no severity, so the matched diagnostics end with std::nullopt
    // instead of keeping Warning.
    const Case cases[] = {
        {"error", DiagnosticSeverity::Error},
        {"ERROR", DiagnosticSeverity::Error},
        {"Warn", DiagnosticSeverity::Warning},
        {"warning", DiagnosticSeverity::Warning},
        {"INFO", DiagnosticSeverity::Information},
        {"Information", DiagnosticSeverity::Information},
        {"hInT", DiagnosticSeverity::Hint},
        {"critical", std::nullopt},
        {" error", std::nullopt},  // nothing is trimmed
        {"error ", std::nullopt},
        {"", std::nullopt},
        {"ÉRROR", std::nullopt},
    };
    for (const auto& c : cases) {
        DiagnosticsConfig config;
        config.severity = {{"po/fuzzy", c.name}};
        const auto result = apply_diagnostics_config(kMixed, config);
        // Mapping severities never drops diagnostics, so the size matches, and indexes 1 and 3 are
        // the two po/fuzzy entries of kMixed.
        ASSERT_EQ(result.size(), kMixed.size());
        EXPECT_EQ(result[0].severity, DiagnosticSeverity::Warning) << "other codes keep their severity";
        EXPECT_EQ(result[1].severity, c.severity) << c.name;
        EXPECT_EQ(result[3].severity, c.severity) << c.name;
    }
}

TEST(ApplyDiagnosticsConfig, SeverityKeyMustMatchExactly) {
    DiagnosticsConfig config;
    // Neither a bare prefix nor an upper-case spelling of the code applies, so each diagnostic
    // keeps the Warning set by diagnostic_at.
    config.severity = {{"po/", "error"}, {"PO/FUZZY", "error"}};
    for (const auto& d : apply_diagnostics_config(kMixed, config)) EXPECT_EQ(d.severity, DiagnosticSeverity::Warning);
}

// One filter_noqa row: the source text, the diagnostics with their start lines, and the codes
// expected to survive.
struct NoqaCase {
    const char* name;
    std::string text;
    std::vector<Diagnostic> input;
    std::vector<std::string> kept;
};

TEST(FilterNoqa, Table) {
    const NoqaCase cases[] = {
        {"bare marker silences its line",
         "x = _('a')  # noqa\ny = _('b')\n",
         {diagnostic_at(0, "msg/unknown-id"), diagnostic_at(0, "msg/implicit-concat"),
          diagnostic_at(1, "msg/unknown-id")},
         {"msg/unknown-id"}},
        {"listed codes only",
         "x = _('a' 'b')  # noqa: msg/unknown-id, msg/implicit-concat\n",
         {diagnostic_at(0, "msg/unknown-id"), diagnostic_at(0, "msg/implicit-concat"),
          diagnostic_at(0, "msg/empty-id")},
         {"msg/empty-id"}},
        {"colon and nothing else", "x  # noqa:\n", {diagnostic_at(0, "msg/unknown-id")}, {"msg/unknown-id"}},
        {"code without colon", "x  # noqa msg/unknown-id\n", {diagnostic_at(0, "msg/unknown-id")}, {"msg/unknown-id"}},
        {"no blank is no marker", "x  #noqa\n", {diagnostic_at(0, "msg/unknown-id")}, {"msg/unknown-id"}},
        {"capitals are no marker", "x  # NOQA\n", {diagnostic_at(0, "msg/unknown-id")}, {"msg/unknown-id"}},
        {"list ends at a further comment",
         "x  # noqa: msg/unknown-id # note: msg/empty-id\n",
         {diagnostic_at(0, "msg/unknown-id"), diagnostic_at(0, "msg/empty-id")},
         {"msg/empty-id"}},
        {"bare marker followed by a comment", "x  # noqa # why\n", {diagnostic_at(0, "msg/unknown-id")}, {}},
        {"line past the end passes",
         "x  # noqa\n",
         {diagnostic_at(0, "msg/unknown-id"), diagnostic_at(1, "msg/empty-id"), diagnostic_at(7, "po/fuzzy")},
         {"msg/empty-id", "po/fuzzy"}},
        {"windows line ends",
         "a = 1\r\nx = _('a')  # noqa: msg/unknown-id\r\ny = _('b')  # noqa\r\n",
         {diagnostic_at(1, "msg/unknown-id"), diagnostic_at(1, "msg/empty-id"), diagnostic_at(2, "msg/empty-id")},
         {"msg/empty-id"}},
        {"jinja comment", "{{ _('a') }} {# noqa #}\n", {diagnostic_at(0, "msg/unknown-id")}, {}},
        {"only the start line counts",
         "x = _(\n  'a')  # noqa\n",
         {diagnostic_at(0, "msg/unknown-id")},
         {"msg/unknown-id"}},
        {"marker in template text counts",
         "<p>{{ _('a') }}</p> plain text # noqa\n",
         {diagnostic_at(0, "msg/unknown-id")},
         {}},
        {"items are trimmed of unicode whitespace",
         "x  # noqa:\u00A0msg/unknown-id\u3000,msg/empty-id\n",
         {diagnostic_at(0, "msg/unknown-id"), diagnostic_at(0, "msg/empty-id"), diagnostic_at(0, "po/fuzzy")},
         {"po/fuzzy"}},
        {"numeric code: bare marker drops, list keeps",
         "a  # noqa\nb  # noqa: 7\n",
         {diagnostic_at(0, DiagnosticCode{std::int32_t{7}}), diagnostic_at(1, DiagnosticCode{std::int32_t{7}})},
         {"<none>"}},
        {"last line without line feed", "a\nb  # noqa", {diagnostic_at(1, "msg/unknown-id")}, {}},
        {"first marker of the line decides",
         "x  # noqa: msg/a  # noqa\n",
         {diagnostic_at(0, "msg/unknown-id")},
         {"msg/unknown-id"}},
    };
    // Each row filters its own input against its own text, and the row name labels any failure.
    for (const auto& c : cases) EXPECT_EQ(codes_of(filter_noqa(c.input, c.text)), c.kept) << c.name;
}

TEST(FilterNoqa, TextWithoutMarkerReturnsListUnchanged) {
    const std::vector<Diagnostic> input = {diagnostic_at(0, "msg/unknown-id"), diagnostic_at(99, "po/fuzzy")};
    // " # noq a" is no marker, so the list comes back equal to the input, including the diagnostic
    // far past the last line.
    EXPECT_EQ(filter_noqa(input, "x = _('a')  # noq a\n"), input);
}

}  // namespace
}  // namespace vorlane

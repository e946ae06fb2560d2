/*
 * Tests the check report writer in every output format, mostly against golden files under the
 * fixtures directory, plus the escaping helpers each format uses. One shared set of findings holds
 * the awkward cases: a multi-line range, a line past its file's end, a non-UTF-8 file, CRLF
 * endings, a path outside the root, and messages with characters each format escapes differently.
 * expect_golden swaps the build-time rule address for a placeholder before comparing, and rewrites
 * the goldens when VORLANE_UPDATE_GOLDENS is set. Further tests require that terminal formats
 * carry no raw control characters and that GitHub workflow commands cannot be forged through paths
 * or messages.
 */
#include "cli/check/report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "cli/check/paint.h"
#include "cli/check/report_escape.h"
#include "test_support/temp_dir.h"

namespace vorlane {
namespace {

using ::testing::HasSubstr;

// Findings point into this fixtures directory, so reports show their paths relative to it and take
// excerpt lines from the real files there.
const std::filesystem::path kRoot = std::filesystem::path(VORLANE_FIXTURES) / "check" / "report";

// The last field sets how a finding's severity is written: the tests below expect 7 to appear as
// "hint" in JSON and 1 as "critical" in GitLab output.
std::vector<Finding> sample_findings() {
    return {
        // A source finding spanning four bytes of line 4.
        {kRoot / "app/views.py", "msg/fstring", "f-string in gettext call", 4, 14, 4, 30, 1},
        // Multi-line range: carets run to the end of line 1.
        {kRoot / "app/views.py", "msg/unknown-id", "line one\nline two", 1, 6, 2, 1, 3},
        // Catalog finding with characters every format escapes differently.
        {kRoot / "locales/de/LC_MESSAGES/messages.po", "po/fuzzy", "fuzzy <b class='x'> & \"q\" \\ \x01 \xc3\xa9\ttab",
         7, 1, 7, 1, 2},
        // Past the end of its file: no excerpt lines.
        {kRoot / "locales/de/LC_MESSAGES/messages.po", "po/blank", "beyond", 40, 1, 40, 1, 4},
        // Not UTF-8: no excerpt lines.
        {kRoot / "app/latin1.py", "msg/unknown-id", "latin1", 1, 7, 1, 12, 2},
        // CRLF: the CR is not part of the excerpt; end column past the line clamps.
        {kRoot / "app/crlf.py", "msg/unknown-id", "crlf", 2, 5, 2, 4000000000u, 2},
        // Outside the root: the path is written whole. Its first component
        // sorts after any ASCII one, so the grouped order does not depend on
        // where the checkout sits.
        {SharedPath("/~outside/tool.py"), "proj/unused-id", "outside", 1, 1, 1, 1, 7},
    };
}

// Goldens are named after the format, with ".colour" before ".txt" for painted output.
std::string golden_path(const std::string& name) {
    return std::string(VORLANE_FIXTURES) + "/check/report_goldens/" + name;
}

// Compares with the golden file; VORLANE_UPDATE_GOLDENS=1 rewrites it instead.
// The rule address base is a build setting, so goldens hold a placeholder.
void expect_golden(const std::string& name, const std::string& report) {
    // Holds the report with each rule address base replaced by a fixed placeholder, so goldens do
    // not depend on the build setting.
    std::string actual;
    // Each pass appends the text before the next hit and then the placeholder. A miss appends the
    // rest of the report (npos as the length) and ends the loop. For example, with base "B" and
    // report "xByB", the result is "x{RULES_URL_BASE}y{RULES_URL_BASE}".
    for (std::size_t start = 0;;) {
        const std::size_t hit = report.find(RULES_URL_BASE, start);
        actual.append(report, start, hit == std::string::npos ? std::string::npos : hit - start);
        if (hit == std::string::npos) break;
        actual += "{RULES_URL_BASE}";
        start = hit + RULES_URL_BASE.size();
    }
    // In update mode the golden is written and nothing is compared, so the test passes whatever
    // the output is.
    if (std::getenv("VORLANE_UPDATE_GOLDENS") != nullptr) {
        std::filesystem::create_directories(std::filesystem::path(golden_path(name)).parent_path());
        std::ofstream(golden_path(name), std::ios::binary) << actual;
        return;
    }
    // Binary mode makes the comparison byte for byte, line endings included.
    std::ifstream in(golden_path(name), std::ios::binary);
    ASSERT_TRUE(in.good()) << "missing golden " << name;
    std::stringstream buffer;
    buffer << in.rdbuf();
    EXPECT_EQ(actual, buffer.str()) << name;
}

// Each index into OUTPUT_FORMAT_NAMES is cast to OutputFormat, so the loop covers every format and
// names its golden by the format's name.
TEST(CheckReport, EveryFormatMatchesItsGolden) {
    const std::vector<Finding> findings = sample_findings();
    for (std::size_t i = 0; i < OUTPUT_FORMAT_NAMES.size(); ++i) {
        const auto format = static_cast<OutputFormat>(i);
        const std::string name(OUTPUT_FORMAT_NAMES[i]);
        expect_golden(name + ".txt", write_check_report(findings, format, false, kRoot));
    }
    // Painted goldens exist only for the three formats that paint.
    for (OutputFormat format : {OutputFormat::Concise, OutputFormat::Full, OutputFormat::Grouped}) {
        expect_golden(std::string(output_format_name(format)) + ".colour.txt",
                      write_check_report(findings, format, true, kRoot));
    }
}

// Plain output never holds ESC. Turning colour on must change exactly Concise, Full and Grouped,
// so every other format ignores the flag.
TEST(CheckReport, OnlyConciseFullAndGroupedPaint) {
    const std::vector<Finding> findings = sample_findings();
    for (std::size_t i = 0; i < OUTPUT_FORMAT_NAMES.size(); ++i) {
        const auto format = static_cast<OutputFormat>(i);
        const std::string plain = write_check_report(findings, format, false, kRoot);
        const std::string painted = write_check_report(findings, format, true, kRoot);
        EXPECT_EQ(plain.find('\x1b'), std::string::npos) << OUTPUT_FORMAT_NAMES[i];
        const bool paints =
            format == OutputFormat::Concise || format == OutputFormat::Full || format == OutputFormat::Grouped;
        EXPECT_EQ(plain != painted, paints) << OUTPUT_FORMAT_NAMES[i];
    }
}

TEST(CheckReport, NoFindings) {
    for (std::size_t i = 0; i < OUTPUT_FORMAT_NAMES.size(); ++i) {
        const auto format = static_cast<OutputFormat>(i);
        // Colour is on here, and the non-painting formats must still write nothing.
        const std::string out = write_check_report({}, format, true, kRoot);
        switch (format) {
            case OutputFormat::Json:
            case OutputFormat::Gitlab: EXPECT_EQ(out, "[]\n"); break;
            case OutputFormat::Junit:
                EXPECT_EQ(out,
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites>\n  <testsuite name=\"vorlane\" "
                          "tests=\"0\" failures=\"0\" errors=\"0\">\n  </testsuite>\n</testsuites>\n");
                break;
            default: EXPECT_EQ(out, "") << OUTPUT_FORMAT_NAMES[i];
        }
    }
}

// Index 2 is the catalog finding: its filename is written relative to kRoot, and its rule address
// turns the slash in the code into a hyphen. Index 6 lies outside the root and keeps its absolute
// path.
TEST(CheckReport, JsonFormatsParseAndCarryTheFields) {
    const std::vector<Finding> findings = sample_findings();
    const auto json = nlohmann::json::parse(write_check_report(findings, OutputFormat::Json, true, kRoot));
    ASSERT_EQ(json.size(), findings.size());
    EXPECT_EQ(json[2]["message"], findings[2].message);
    EXPECT_EQ(json[2]["filename"], "locales/de/LC_MESSAGES/messages.po");
    EXPECT_EQ(json[2]["url"], std::string(RULES_URL_BASE) + "po-fuzzy");
    EXPECT_EQ(json[6]["filename"], "/~outside/tool.py");
    EXPECT_EQ(json[6]["severity"], "hint");

    // JSON Lines must hold the same objects as the JSON array, in the same order, one per line.
    std::istringstream lines(write_check_report(findings, OutputFormat::JsonLines, true, kRoot));
    std::size_t row = 0;
    for (std::string line; std::getline(lines, line); ++row) {
        ASSERT_LT(row, findings.size());
        // A line contains a space only when its message does, so the objects are written with no
        // padding between tokens.
        EXPECT_EQ(line.find(' ') == std::string::npos || findings[row].message.find(' ') != std::string::npos, true);
        EXPECT_EQ(nlohmann::json::parse(line), json[row]);
    }
    EXPECT_EQ(row, findings.size());

    const auto gitlab = nlohmann::json::parse(write_check_report(findings, OutputFormat::Gitlab, true, kRoot));
    ASSERT_EQ(gitlab.size(), findings.size());
    EXPECT_EQ(gitlab[0]["location"]["lines"]["begin"], 4);
    EXPECT_EQ(gitlab[0]["severity"], "critical");
}

// Adds a message holding NUL, BEL and DEL, then has xmllint parse the written file; the test needs
// xmllint on the PATH and passes only on exit status 0.
TEST(CheckReport, JunitIsWellFormedXml) {
    TempDir dir;
    std::vector<Finding> findings = sample_findings();
    // The explicit length 14 keeps the NUL inside the message instead of ending the literal there.
    findings.push_back({kRoot / "a.py", "msg/x", std::string("nul\x00 bel\x07 del\x7f", 14), 1, 1, 1, 1, 2});
    const std::string report = write_check_report(findings, OutputFormat::Junit, false, kRoot);
    const std::filesystem::path file = dir.write("report.xml", report);
    // The path is single-quoted for the shell, and xmllint's diagnostics are sent to stdout.
    const std::string command = "xmllint --noout '" + file.string() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << report;
    // XML 1.0 forbids NUL and BEL in text, so they become U+FFFD; DEL is allowed there and passes
    // through.
    EXPECT_THAT(report, HasSubstr("nul\xef\xbf\xbd bel\xef\xbf\xbd del\x7f"));
}

// Every line must be a single workflow command with title, file, line and col properties.
TEST(CheckReport, GithubLinesFollowTheWorkflowCommandSyntax) {
    std::istringstream lines(write_check_report(sample_findings(), OutputFormat::Github, false, kRoot));
    std::size_t count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        EXPECT_THAT(line, ::testing::MatchesRegex("::(error|warning|notice) title=vorlane \\([a-z/-]+\\),"
                                                  "file=[^,]+,line=[0-9]+,col=[0-9]+::.*"));
    }
    EXPECT_EQ(count, sample_findings().size());  // the newline in a message became %0A
}

TEST(CheckReport, GithubEscaping) {
    const std::vector<std::pair<std::string, std::string>> messages = {
        {"msgid 'Save' is in no catalog", "msgid 'Save' is in no catalog"},
        {"x: y, z", "x: y, z"},  // only property values escape ':' and ','
        {"100% done", "100%25 done"},
        {"%0A stays text", "%250A stays text"},
        {"one\ntwo", "one%0Atwo"},
        {"cr\rlf\r\n", "cr%0Dlf%0D%0A"},
        {"tab\t\xc3\xa9", "tab\t\xc3\xa9"},
        {"red\x1b[31m\xc2\x9b"
         "2J\x07",
         "red\\u001B[31m\\u009B2J\\u0007"},
    };
    for (const auto& [text, escaped] : messages) EXPECT_EQ(github_message_escape(text), escaped) << text;

    // Property values also encode ':' and ','. That stops an injected "::" from closing the
    // command early, and stops ",line=" from adding a property.
    const std::vector<std::pair<std::string, std::string>> properties = {
        {"app/views.py", "app/views.py"},
        {"vorlane (po/fuzzy)", "vorlane (po/fuzzy)"},
        {"a:b,c", "a%3Ab%2Cc"},
        {"50%", "50%25"},
        {"x\n::error title=Injected::spoofed\n", "x%0A%3A%3Aerror title=Injected%3A%3Aspoofed%0A"},
        {"line=9,col=9", "line=9%2Ccol=9"},
        {"cr\r", "cr%0D"},
        {"dir\x1b]0;title\x07/a.po", "dir\\u001B]0;title\\u0007/a.po"},
    };
    for (const auto& [text, escaped] : properties) EXPECT_EQ(github_property_escape(text), escaped) << text;
}

// A path or message cannot add a line, and so forge a finding, in the
// workflow commands: each finding stays one line, one command.
TEST(CheckReport, GithubKeepsOneCommandPerFinding) {
    // The path and both messages embed an LF or CR followed by text shaped like another command or
    // like a concise finding line.
    const std::vector<Finding> findings = {
        {kRoot / "x\n::error title=Injected::spoofed\n", "msg/unknown-id", "m", 1, 1, 1, 1, 2},
        {kRoot / "app/views.py", "msg/unknown-id", "msgid 'a\r::error::forged' is in no catalog", 2, 1, 2, 1, 2},
        {kRoot / "app/views.py", "msg/unknown-id", "msgid 'b\napp/views.py:1:1: [x] forged' is unknown", 3, 1, 3, 1, 2},
    };
    // With or without colour, three findings must give exactly three newlines and no CR.
    for (bool colour : {false, true}) {
        const std::string report = write_check_report(findings, OutputFormat::Github, colour, kRoot);
        EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 3) << report;
        EXPECT_EQ(report.find('\r'), std::string::npos) << report;
    }
    std::istringstream lines(write_check_report(findings, OutputFormat::Github, false, kRoot));
    std::vector<std::string> github;
    for (std::string line; std::getline(lines, line);) github.push_back(line);
    ASSERT_EQ(github.size(), 3u);
    // Inside the file property, the path's newlines and colons are percent-encoded.
    EXPECT_EQ(github[0],
              "::warning title=vorlane (msg/unknown-id),file=x%0A%3A%3Aerror title=Injected%3A%3Aspoofed%0A,line=1,"
              "col=1::m");
    // In the message, the CR becomes %0D while the colons stay, because message text is not a
    // property value.
    EXPECT_EQ(github[1],
              "::warning title=vorlane (msg/unknown-id),file=app/views.py,line=2,col=1::msgid "
              "'a%0D::error::forged' is in no catalog");
}

TEST(CheckReport, Escaping) {
    EXPECT_EQ(json_escape("a\"b\\c\nd\re\tf\x01g\x7f\xc3\xa9"), "a\\\"b\\\\c\\nd\\re\\tf\\u0001g\x7f\xc3\xa9");
    EXPECT_EQ(json_escape("bad\xff"), "bad\xef\xbf\xbd");
    // All five markup characters are encoded, and '&' is encoded even when it already begins an
    // entity such as "&amp;".
    EXPECT_EQ(xml_escape("<a href='x'>&amp;\"</a>"), "&lt;a href=&apos;x&apos;&gt;&amp;amp;&quot;&lt;/a&gt;");
    EXPECT_EQ(xml_escape("tab\tlf\ncr\r"), "tab\tlf\ncr\r");
    EXPECT_EQ(rule_url("po/fuzzy"), std::string(RULES_URL_BASE) + "po-fuzzy");
}

// Paths under the root lose the root prefix; others stay absolute.
TEST(CheckReport, RelativePathsAndFingerprints) {
    EXPECT_EQ(report_path("/p/src/a.py", "/p"), "src/a.py");
    // Double slashes and "." components are normalised away, and a trailing slash on the root does
    // not matter.
    EXPECT_EQ(report_path("/p//src/./a.py", "/p/"), "src/a.py");
    EXPECT_EQ(report_path("/p2/a.py", "/p"), "/p2/a.py");
    // The non-UTF-8 byte 0xE9 is replaced with U+FFFD in the reported path.
    EXPECT_EQ(report_path("/p/caf\xe9.py", "/p"), "caf\xef\xbf\xbd.py");
    // A file checked outside any project is its own root: it keeps its name.
    EXPECT_EQ(report_path("/p/lone.py", "/p/lone.py"), "lone.py");
    // The expected value is recomputed here from the relative path, code, line and column joined
    // by ':', then written as 16 lower-case hex digits.
    const Finding f{SharedPath("/p/src/a.py"), "po/fuzzy", "m", 3, 1, 3, 1, 2};
    // FNV-1a 64 of "src/a.py:po/fuzzy:3:1".
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : std::string("src/a.py:po/fuzzy:3:1")) hash = (hash ^ c) * 0x100000001b3ull;
    char expected[17];
    std::snprintf(expected, sizeof expected, "%016llx", static_cast<unsigned long long>(hash));
    EXPECT_EQ(gitlab_fingerprint(f, "/p"), expected);
    // Changing the root changes the relative path, so the same finding gets a different
    // fingerprint.
    EXPECT_NE(gitlab_fingerprint(f, "/p"), gitlab_fingerprint(f, "/p/src"));
}

TEST(CheckReport, CaretCounts) {
    TempDir dir;
    const auto file = dir.write("a.py", "one\ntwo\nthree = _(x)\n");
    struct Case {
        std::uint32_t line, column, end_line, end_column;
        std::string caret_line;
    };
    for (const Case& c : std::vector<Case>{{3, 5, 3, 9, "   |       ^^^^\n"},
                                           {3, 5, 3, 5, "   |       ^\n"},
                                           {3, 5, 3, 2, "   |       ^\n"},
                                           {3, 5, 4, 1, "   |       ^^^^^^^^\n"},
                                           {1, 1, 1, 4, "   |   ^^^\n"}}) {
        const Finding f{file, "msg/x", "m", c.line, c.column, c.end_line, c.end_column, 2};
        const std::string out = write_check_report({f}, OutputFormat::Full, false, dir.path());
        EXPECT_THAT(out, HasSubstr(c.caret_line)) << out;
        EXPECT_EQ(out.find("   0 |"), std::string::npos);  // no line before line 1
    }
}

// Paths, msgids and source lines come from the project: in the formats
// written for a terminal, none of their control characters (an escape
// sequence that recolours or rewrites the screen, a CR that draws over the
// line, a C1 CSI) reaches the output raw; the carets still stand under
// what the finding covers.
TEST(CheckReport, HumanFormatsWriteNoControlCharacters) {
    // The path and the message share one string holding ESC, CR, DEL, a C1 CSI and an invalid
    // byte.
    TempDir dir;
    const std::string hostile =
        "\x1b[2J\r\x7f\xc2\x9b"
        "31m\xff";
    const auto file = dir.write("evil" + hostile + ".py", "a = '\x1b[31m\x7f'; b = _(\"Hi\")\n");
    const Finding f{file, "msg/unknown-id", "msgid '" + hostile + "' is in no catalog", 1, 21, 1, 25, 2};
    for (const OutputFormat format :
         {OutputFormat::Concise, OutputFormat::Full, OutputFormat::Grouped, OutputFormat::Pylint}) {
        for (const bool colour : {false, true}) {
            std::string out = write_check_report({f}, format, colour, dir.path());
            // The report's own paint sequences are stripped first, so any ESC left over must have
            // come from the input.
            if (colour) {
                // The report's own colours are the only escape sequences.
                for (const char* paint :
                     {"\x1b[1m", "\x1b[31m", "\x1b[33m", "\x1b[34m", "\x1b[39m", "\x1b[0m", "\x1b[2m"}) {
                    // After an erase the search resumes at the same offset, because the text that
                    // follows has shifted into place.
                    for (std::size_t at = out.find(paint); at != std::string::npos; at = out.find(paint, at)) {
                        out.erase(at, std::string_view(paint).size());
                    }
                }
            }
            const std::string name(output_format_name(format));
            EXPECT_EQ(out.find_first_of(std::string("\x1b\r\x7f\x01", 4)), std::string::npos) << name << ": " << out;
            EXPECT_EQ(out.find("\xc2\x9b"), std::string::npos) << name;
            EXPECT_EQ(out.find('\xff'), std::string::npos) << name;
            EXPECT_THAT(out, HasSubstr("msgid '\\u001B[2J\\r\\u007F\\u009B31m\xef\xbf\xbd' is in no catalog")) << name;
            EXPECT_THAT(out, HasSubstr("evil\\u001B[2J\\r\\u007F\\u009B31m\xef\xbf\xbd.py")) << name;
        }
    }
    // Full output also escapes the source line. In the raw line the finding covers columns 21 to
    // 24, the quoted "Hi".
    const std::string full = write_check_report({f}, OutputFormat::Full, false, dir.path());
    const std::string excerpt = "   1 | a = '\\u001B[31m\\u007F'; b = _(\"Hi\")\n";
    ASSERT_THAT(full, HasSubstr(excerpt));
    const std::size_t literal = excerpt.find("\"Hi\"");
    // The carets move right by the width the escapes added. Starting literal - 4 spaces after the
    // four-character gutter puts them under the quoted "Hi" in the escaped excerpt.
    EXPECT_THAT(full, HasSubstr(excerpt + "   |" + std::string(literal - 4, ' ') + "^^^^\n")) << full;
}

TEST(CheckReport, PaintSequences) {
    // These are ANSI SGR codes: 1 and 2 are bold and dim, 31, 33 and 34 are red, yellow and blue,
    // 39 restores the default foreground and 0 resets all.
    EXPECT_EQ(paint_severity(true, 1, "x"), "\x1b[1m\x1b[31mx\x1b[39m\x1b[0m");
    EXPECT_EQ(paint_severity(true, 2, "x"), "\x1b[1m\x1b[33mx\x1b[39m\x1b[0m");
    EXPECT_EQ(paint_severity(true, 3, "x"), "\x1b[34mx\x1b[39m");
    // Any severity outside 1 to 3, here 9, is painted dim.
    EXPECT_EQ(paint_severity(true, 9, "x"), "\x1b[2mx\x1b[0m");
    EXPECT_EQ(paint_bold_yellow(true, "h"), "\x1b[1m\x1b[33mh\x1b[39m\x1b[0m");
    // With colour off, the text comes back unchanged.
    EXPECT_EQ(paint_bold(false, "h"), "h");
}

}  // namespace
}  // namespace vorlane

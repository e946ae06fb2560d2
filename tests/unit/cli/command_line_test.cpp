/*
 * Tests parse_cli, which turns an argument vector into either a Cli, whose optional command holds
 * one argument struct per subcommand, or an args::ParseExit carrying an exit code and the texts
 * for stdout and stderr. The helpers below add a program path as the first word, then unwrap the
 * expected alternative; on the other one they record a non-fatal failure and return a default
 * value so the test keeps running. The cases cover defaults, value syntax and order, non-UTF-8
 * paths, usage errors on stderr, help pages compared byte for byte with golden files, version
 * flags, and the suggestion helpers behind the tips.
 */
#include "cli/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "cli/args/suggest.h"

namespace vorlane {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The first word is an absolute path, but usage lines show only its last component (see
// UsageShowsTheInvokedProgramName), which is why the expected usages below read "vorlane".
std::vector<std::string> argv_of(std::vector<std::string> words) {
    words.insert(words.begin(), "/usr/local/bin/vorlane");
    return words;
}

// A rejected parse prints both streams into the failure message and returns a default Cli, whose
// empty command then makes command_as fail as well.
Cli parse_ok(std::vector<std::string> words) {
    auto outcome = parse_cli(argv_of(std::move(words)));
    if (auto* exit = std::get_if<args::ParseExit>(&outcome)) {
        ADD_FAILURE() << "rejected: " << exit->stderr_text << exit->stdout_text;
        return {};
    }
    return std::get<Cli>(outcome);
}

// Mirror of parse_ok for inputs that must stop the parse; an accepted parse yields a default
// ParseExit.
args::ParseExit parse_exit(std::vector<std::string> words) {
    auto outcome = parse_cli(argv_of(std::move(words)));
    if (auto* exit = std::get_if<args::ParseExit>(&outcome)) return *exit;
    ADD_FAILURE() << "accepted";
    return {};
}

// Returns a copy of the parsed subcommand's struct; an absent or different subcommand records a
// failure and gives a value-initialized T.
template <typename T>
T command_as(const Cli& cli) {
    if (!cli.command || !std::holds_alternative<T>(*cli.command)) {
        ADD_FAILURE() << "wrong command";
        return T{};
    }
    return std::get<T>(*cli.command);
}

// Reads the whole golden file in binary mode, so line endings and trailing newlines take part in
// the exact comparison.
std::string read_golden(const std::string& name) {
    std::ifstream in(std::string(VORLANE_FIXTURES) + "/cli/help/" + name + ".txt", std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Giving no subcommand is not an error: the parse succeeds and the command stays empty.
TEST(CommandLine, NoSubcommandLeavesCommandAbsent) { EXPECT_FALSE(parse_ok({}).command.has_value()); }

TEST(CommandLine, LspStdioFlag) {
    EXPECT_FALSE(command_as<LspArgs>(parse_ok({"lsp"})).stdio);
    EXPECT_TRUE(command_as<LspArgs>(parse_ok({"lsp", "--stdio"})).stdio);
}

TEST(CommandLine, CheckDefaults) {
    CheckArgs check = command_as<CheckArgs>(parse_ok({"check"}));
    EXPECT_THAT(check.paths, IsEmpty());
    EXPECT_THAT(check.select, IsEmpty());
    EXPECT_THAT(check.ignore, IsEmpty());
    EXPECT_EQ(check.output_format, OutputFormat::Concise);
    EXPECT_FALSE(check.fix);
    EXPECT_FALSE(check.exit_zero);
    // stats has its own format enum, and its default is Table rather than Concise.
    EXPECT_EQ(command_as<StatsArgs>(parse_ok({"stats"})).output_format, StatsFormat::Table);
}

TEST(CommandLine, CheckListsKeepCommandLineOrder) {
    CheckArgs check = command_as<CheckArgs>(
        parse_ok({"check", "src", "--select", "po/fuzzy,po/plural-count", "--fix", "--select=msg/unknown-id", "tests",
                  "--ignore", "a,,b,", "--exit-zero", "--", "--odd-path"}));
    // Positionals gather around options, and everything after "--" is a path, even a word that
    // looks like an option.
    EXPECT_THAT(check.paths, ElementsAre("src", "tests", "--odd-path"));
    // Both the spaced and the "=" forms of --select append, and each value is split on commas: two
    // pieces from the first, one from the second.
    EXPECT_THAT(check.select, ElementsAre("po/fuzzy", "po/plural-count", "msg/unknown-id"));
    // Empty pieces survive the split; validating them is the check command's job.
    EXPECT_THAT(check.ignore, ElementsAre("a", "", "b", ""));
    EXPECT_TRUE(check.fix);
    EXPECT_TRUE(check.exit_zero);
}

// An option consumes exactly the next word, so "src" goes to the paths instead of joining the
// select list.
TEST(CommandLine, OptionTakesOneValuePerOccurrence) {
    CheckArgs check = command_as<CheckArgs>(parse_ok({"check", "--select", "po/fuzzy", "src"}));
    EXPECT_THAT(check.select, ElementsAre("po/fuzzy"));
    EXPECT_THAT(check.paths, ElementsAre("src"));
}

TEST(CommandLine, EveryOutputFormatName) {
    // Relies on the name at index i naming the enum value i, and checks the mapping both ways.
    for (std::size_t i = 0; i < OUTPUT_FORMAT_NAMES.size(); ++i) {
        const std::string name(OUTPUT_FORMAT_NAMES[i]);
        EXPECT_EQ(command_as<CheckArgs>(parse_ok({"check", "--output-format", name})).output_format,
                  static_cast<OutputFormat>(i))
            << name;
        EXPECT_EQ(output_format_name(static_cast<OutputFormat>(i)), name);
    }
    EXPECT_EQ(command_as<StatsArgs>(parse_ok({"stats", "--output-format=json"})).output_format, StatsFormat::Json);
    // Names match case-sensitively, and each of the two format sets rejects names from the other.
    EXPECT_FALSE(parse_output_format("JSON").has_value());
    EXPECT_FALSE(parse_stats_format("concise").has_value());
}

TEST(CommandLine, LocaleShortAndLongFormsAgree) {
    // The short option accepts a separate value, an attached value and "=value"; the long option
    // accepts a separate value and "=value".
    for (std::vector<std::string> words : std::vector<std::vector<std::string>>{{"update", "-l", "de"},
                                                                                {"update", "--locale", "de"},
                                                                                {"update", "-lde"},
                                                                                {"update", "-l=de"},
                                                                                {"update", "--locale=de"}}) {
        UpdateArgs update = command_as<UpdateArgs>(parse_ok(words));
        EXPECT_EQ(update.locale, "de");
        // update takes an optional positional path, which stays absent when only the locale is
        // given.
        EXPECT_FALSE(update.path.has_value());
    }
    CompileArgs compile = command_as<CompileArgs>(parse_ok({"compile", "proj", "-l", "fr"}));
    EXPECT_EQ(compile.path, std::filesystem::path("proj"));
    EXPECT_EQ(compile.locale, "fr");
    EXPECT_EQ(command_as<ExtractArgs>(parse_ok({"extract", "p"})).path, std::filesystem::path("p"));
    EXPECT_FALSE(command_as<ExtractArgs>(parse_ok({"extract"})).path.has_value());
}

TEST(CommandLine, PathsNeedNotBeUtf8ButTextsMust) {
    const std::string latin1_path = "caf\xe9";
    // A path argument keeps its raw bytes even when they are not valid UTF-8.
    CheckArgs check = command_as<CheckArgs>(parse_ok({"check", latin1_path}));
    ASSERT_EQ(check.paths.size(), 1u);
    EXPECT_EQ(check.paths[0].native(), latin1_path);
    // Text values such as --select or --locale must be valid UTF-8; other bytes make a usage error
    // with exit code 2.
    EXPECT_EQ(parse_exit({"check", "--select", latin1_path}).exit_code, 2);
    EXPECT_EQ(parse_exit({"update", "-l", latin1_path}).exit_code, 2);
}

// One rejected command line and the pieces its stderr must contain.
struct RejectCase {
    std::vector<std::string> words;
    std::string message;  // a part of the first line
    std::string tip;  // a part of the tip, empty when none is expected
    // The start of the text after "Usage: ".
    std::string usage;
};

TEST(CommandLine, UsageErrorsExitTwoOnStderr) {
    // The cases show which inputs get tips: a close misspelling ("chek") gets one, while an
    // unrelated word ("serve") does not; a top-level "--stdio" points to "lsp --stdio"; "--select
    // --fix" is missing its value because "--fix" is not taken as one; and "help chek" fails like
    // a bare "chek".
    const std::vector<RejectCase> cases = {
        {{"chek"},
         "error: unrecognized subcommand 'chek'",
         "a similar subcommand exists: 'check'",
         "vorlane [COMMAND]"},
        {{"serve"}, "error: unrecognized subcommand 'serve'", "", "vorlane [COMMAND]"},
        {{"--stdio"}, "unexpected argument '--stdio' found", "'lsp --stdio' exists", "vorlane [COMMAND]"},
        {{"check", "--selct", "x"},
         "unexpected argument '--selct'",
         "a similar argument exists: '--select'",
         "vorlane check [OPTIONS] [PATHS]..."},
        {{"check", "--output-format", "JSON"},
         "invalid value 'JSON' for '--output-format <OUTPUT_FORMAT>'\n  [possible values: concise, full, json, "
         "json-lines, github, gitlab, junit, grouped, pylint]",
         "a similar value exists: 'json'",
         "vorlane check [OPTIONS] [PATHS]..."},
        {{"stats", "--output-format", "concise"},
         "[possible values: table, json]",
         "",
         "vorlane stats [OPTIONS] [PATHS]..."},
        {{"check", "--output-format", "json", "--output-format", "json"},
         "the argument '--output-format <OUTPUT_FORMAT>' cannot be used multiple times",
         "",
         "vorlane check"},
        {{"check", "--fix", "--fix"}, "the argument '--fix' cannot be used multiple times", "", "vorlane check"},
        {{"check", "--fix=yes"}, "unexpected value 'yes' for '--fix'", "", "vorlane check"},
        {{"check", "--select"}, "a value is required for '--select <SELECT>'", "", "vorlane check"},
        {{"check", "--select", "--fix"}, "a value is required for '--select <SELECT>'", "", "vorlane check"},
        {{"check", "-x"}, "unexpected argument '-x' found", "to pass '-x' as a value, use '-- -x'", "vorlane check"},
        {{"check", "--version"},
         "unexpected argument '--version' found",
         "to pass '--version' as a value",
         "vorlane check"},
        {{"extract", "-l", "de"},
         "unexpected argument '-l' found",
         "to pass '-l' as a value",
         "vorlane extract [PATH]"},
        {{"extract", "a", "b"}, "unexpected argument 'b' found", "", "vorlane extract [PATH]"},
        {{"update", "-l"}, "a value is required for '--locale <LOCALE>'", "", "vorlane update [OPTIONS] [PATH]"},
        {{"lsp", "file.py"}, "unexpected argument 'file.py' found", "", "vorlane lsp [OPTIONS]"},
        {{"help", "chek"},
         "unrecognized subcommand 'chek'",
         "a similar subcommand exists: 'check'",
         "vorlane [COMMAND]"},
    };
    // Every case shares the same frame: exit code 2, nothing on stdout, an "error: " start, an
    // optional tip line, a usage line and the closing hint.
    for (const RejectCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        args::ParseExit exit = parse_exit(c.words);
        EXPECT_EQ(exit.exit_code, 2);
        EXPECT_THAT(exit.stdout_text, IsEmpty());
        EXPECT_THAT(exit.stderr_text, ::testing::StartsWith("error: "));
        EXPECT_THAT(exit.stderr_text, HasSubstr(c.message));
        // An empty expected tip means no tip line may appear anywhere in the message.
        if (c.tip.empty()) {
            EXPECT_THAT(exit.stderr_text, ::testing::Not(HasSubstr("tip:")));
        } else {
            EXPECT_THAT(exit.stderr_text, HasSubstr("\n  tip: " + c.tip));
        }
        EXPECT_THAT(exit.stderr_text, HasSubstr("\nUsage: " + c.usage));
        EXPECT_THAT(exit.stderr_text, ::testing::EndsWith("\nFor more information, try '--help'.\n"));
    }
}

// Help requests exit 0 and write only to stdout; "-h", "--help" and "help <command>" give the same
// page, and a flag seen before "-h" does not stop the help.
TEST(CommandLine, HelpPagesMatchGoldens) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--help"}, "vorlane"},
        {{"-h"}, "vorlane"},
        {{"help"}, "vorlane"},
        {{"lsp", "--help"}, "lsp"},
        {{"check", "-h"}, "check"},
        {{"help", "check"}, "check"},
        {{"stats", "--help"}, "stats"},
        {{"extract", "-h"}, "extract"},
        {{"update", "--help"}, "update"},
        {{"compile", "-h"}, "compile"},
        {{"help", "help"}, "help"},
        {{"check", "--fix", "-h"}, "check"},
    };
    for (const auto& [words, golden] : cases) {
        SCOPED_TRACE(::testing::PrintToString(words));
        args::ParseExit exit = parse_exit(words);
        EXPECT_EQ(exit.exit_code, 0);
        EXPECT_THAT(exit.stderr_text, IsEmpty());
        EXPECT_EQ(exit.stdout_text, read_golden(golden));
    }
}

TEST(CommandLine, VersionOnTopCommandOnly) {
    // Both spellings print one line of the form "vorlane <version>" to stdout and exit 0.
    for (const char* flag : {"-V", "--version"}) {
        args::ParseExit exit = parse_exit({flag});
        EXPECT_EQ(exit.exit_code, 0);
        EXPECT_EQ(exit.stdout_text, "vorlane 0.3.0\n");
    }
    // Under a subcommand the version flag is an unknown argument, so it is a usage error.
    EXPECT_EQ(parse_exit({"update", "-V"}).exit_code, 2);
}

TEST(CommandLine, UsageShowsTheInvokedProgramName) {
    // "./bin/vl" is shown as "vl": the directory part of argv[0] is dropped.
    auto outcome = parse_cli({"./bin/vl", "chek"});
    ASSERT_TRUE(std::holds_alternative<args::ParseExit>(outcome));
    EXPECT_THAT(std::get<args::ParseExit>(outcome).stderr_text, HasSubstr("Usage: vl [COMMAND]"));
}

TEST(Suggest, ClosestMatchNeedsRealSimilarity) {
    // "stast" is close enough to "stats"; the case difference in "Grouped" still finds "grouped",
    // while "zzz" matches nothing.
    EXPECT_EQ(args::closest_match("stast", {"lsp", "check", "stats"}), "stats");
    EXPECT_EQ(args::closest_match("Grouped", {"full", "grouped"}), "grouped");
    EXPECT_FALSE(args::closest_match("zzz", {"lsp", "check", "stats"}).has_value());
    // Identical strings score 1.0, and an empty string scores 0.0 against any other.
    EXPECT_DOUBLE_EQ(args::jaro_similarity("check", "check"), 1.0);
    EXPECT_DOUBLE_EQ(args::jaro_similarity("", "x"), 0.0);
}

}  // namespace
}  // namespace vorlane

#pragma once
// The command line of `vorlane`: its declaration (subcommands, options, help
// texts), the records a successful parse is read back into, and `parse_cli`.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/args/command_spec.h"
#include "cli/args/matches.h"
#include "cli/args/parser.h"

namespace vorlane {

// Report format of `check`, in declaration order (the order help lists them).
enum class OutputFormat { Concise, Full, Json, JsonLines, Github, Gitlab, Junit, Grouped, Pylint };

inline constexpr std::array<std::string_view, 9> OUTPUT_FORMAT_NAMES{
    "concise", "full", "json", "json-lines", "github", "gitlab", "junit", "grouped", "pylint"};

// Output format of `stats`.
enum class StatsFormat { Table, Json };

inline constexpr std::array<std::string_view, 2> STATS_FORMAT_NAMES{"table", "json"};

struct LspArgs {
    bool stdio = false;  // accepted for editors; the server always speaks over stdio
};

struct CheckArgs {
    std::vector<std::filesystem::path> paths;
    std::vector<std::string> select;
    std::vector<std::string> ignore;
    OutputFormat output_format = OutputFormat::Concise;
    bool fix = false;
    bool exit_zero = false;
};

struct StatsArgs {
    std::vector<std::filesystem::path> paths;
    StatsFormat output_format = StatsFormat::Table;
};

struct ExtractArgs {
    std::optional<std::filesystem::path> path;
};

struct UpdateArgs {
    std::optional<std::filesystem::path> path;
    std::optional<std::string> locale;
};

struct CompileArgs {
    std::optional<std::filesystem::path> path;
    std::optional<std::string> locale;
};

// One alternative per subcommand, in declaration order.
using Command = std::variant<LspArgs, CheckArgs, StatsArgs, ExtractArgs, UpdateArgs, CompileArgs>;

struct Cli {
    std::optional<Command> command;  // absent when no subcommand was named
};

// The command tree: the top command and its six subcommands with their arguments.
args::CommandSpec build_cli_command();

// Exact, case-sensitive names; none for any other text.
std::optional<OutputFormat> parse_output_format(std::string_view value);
std::optional<StatsFormat> parse_stats_format(std::string_view value);
std::string_view output_format_name(OutputFormat format);

// Reads the records back from what the parser matched against build_cli_command().
Cli read_cli(const args::ArgMatches& matches);

// Parses `argv` (the first names the program): the records, or the text and
// exit code with which the process ends (help and version: 0, usage errors: 2).
std::variant<Cli, args::ParseExit> parse_cli(const std::vector<std::string>& argv);

}  // namespace vorlane

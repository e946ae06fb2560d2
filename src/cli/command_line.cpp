/*
 * Declares the `vorlane` command tree through small ArgSpec builders and reads a parser match back
 * into the typed Cli records. parse_cli builds the tree, gives argv to args::parse_command_line,
 * and either passes a ParseExit through as it is or converts the matches with read_cli. read_cli
 * looks arguments up by the ids given here ("paths", "path", "select", "ignore", "output_format",
 * "locale", ...), so an id renamed in one place must be renamed in the other. The format parsers
 * turn a name into an enum by its index in the name arrays, so each enum and its array must keep
 * the same order.
 */
#include "cli/command_line.h"

#include <utility>

namespace vorlane {

namespace {

using args::ArgKind;
using args::ArgSpec;
using args::CommandSpec;

// A switch with only a long name and no value; read_cli reads it by its id with has().
ArgSpec flag(std::string id, std::string long_name, std::string help) {
    ArgSpec arg;
    arg.id = std::move(id);
    arg.long_name = std::move(long_name);
    arg.kind = ArgKind::Flag;
    arg.help = std::move(help);
    return arg;
}

// A long option that takes one value; `value_name` is the placeholder shown for that value.
ArgSpec option(std::string id, std::string long_name, std::string value_name, std::string help) {
    ArgSpec arg;
    arg.id = std::move(id);
    arg.kind = ArgKind::Option;
    arg.long_name = std::move(long_name);
    arg.value_name = std::move(value_name);
    arg.help = std::move(help);
    return arg;
}

// A positional argument has no long name; with `multiple` it may take several values, read back
// with all(id).
ArgSpec positional_path(std::string id, std::string value_name, bool multiple, std::string help) {
    ArgSpec arg;
    arg.id = std::move(id);
    arg.kind = ArgKind::Positional;
    arg.value_name = std::move(value_name);
    arg.multiple = multiple;
    arg.help = std::move(help);
    arg.utf8 = false;  // paths are used as typed
    return arg;
}

// The id doubles as the long name, so "select" is both the option's name and the key read_cli asks
// for; `multiple` with the ',' delimiter gives the "comma-separated or repeated" form the help
// texts describe.
ArgSpec code_list(std::string id, std::string value_name, std::string help) {
    ArgSpec arg = option(id, id, std::move(value_name), std::move(help));
    arg.multiple = true;
    arg.delimiter = ',';
    return arg;
}

// The first name becomes the default, so each name array must list its default first ("concise",
// "table"), and read_cli's fallbacks repeat those same defaults.
template <std::size_t N>
ArgSpec format_option(const std::array<std::string_view, N>& names) {
    ArgSpec arg = option("output_format", "output-format", "OUTPUT_FORMAT", "Output format");
    for (std::string_view name : names) arg.possible_values.emplace_back(name);
    arg.default_value = std::string(names.front());
    return arg;
}

// Shared by update and compile: `--locale LOCALE` or `-l LOCALE`.
ArgSpec locale_option() {
    ArgSpec arg = option("locale", "locale", "LOCALE", "Limit to one locale");
    arg.short_name = 'l';
    return arg;
}

constexpr const char* kWorkspacePathHelp = "Workspace path (default: current directory)";

// The argument's bytes become the path as they are, with no UTF-8 conversion, matching `utf8 =
// false` on the positional paths.
std::filesystem::path as_path(const std::string& bytes) { return std::filesystem::path(bytes); }

// Empty when no path was given; the commands take an empty list as their default.
std::vector<std::filesystem::path> paths_of(const args::ArgMatches& matches) {
    std::vector<std::filesystem::path> paths;
    for (const std::string& value : matches.all("paths")) paths.push_back(as_path(value));
    return paths;
}

// Absent when PATH was omitted, which the pybabel commands take as the current directory.
std::optional<std::filesystem::path> path_of(const args::ArgMatches& matches) {
    if (auto value = matches.first("path")) return as_path(*value);
    return std::nullopt;
}

}  // namespace

// The top command has no arguments of its own, only the version and the six subcommands; read_cli
// picks a subcommand by its name, not by its position here.
args::CommandSpec build_cli_command() {
    CommandSpec lsp{"lsp",
                    "Serve the language server over stdio",
                    std::nullopt,
                    {flag("stdio", "stdio",
                          "Communicate over stdio (the only supported transport; accepted for editor compatibility)")},
                    {}};
    CommandSpec check{
        "check",
        "Run headless diagnostics (CI linter)",
        std::nullopt,
        {positional_path("paths", "PATHS", true,
                         "Report only the findings under these files or directories; the project of the first is "
                         "checked (default: every finding of the project around the current directory)"),
         code_list("select", "SELECT", "Codes to enable (comma-separated or repeated; default: all)"),
         code_list("ignore", "IGNORE", "Codes to disable (comma-separated or repeated)"),
         format_option(OUTPUT_FORMAT_NAMES), flag("fix", "fix", "Apply deterministic fixes to disk before reporting"),
         flag("exit_zero", "exit-zero", "Always exit 0 even when findings are present")},
        {}};
    CommandSpec stats{
        "stats",
        "Print per-locale translation coverage",
        std::nullopt,
        {positional_path("paths", "PATHS", true,
                         "A file or directory in the project whose catalogs are counted; only the first is used "
                         "(default: current directory)"),
         format_option(STATS_FORMAT_NAMES)},
        {}};
    CommandSpec extract{"extract",
                        "Extract messages into a POT template via pybabel",
                        std::nullopt,
                        {positional_path("path", "PATH", false, kWorkspacePathHelp)},
                        {}};
    CommandSpec update{"update",
                       "Merge POT template into locale PO files via pybabel",
                       std::nullopt,
                       {positional_path("path", "PATH", false, kWorkspacePathHelp), locale_option()},
                       {}};
    CommandSpec compile{"compile",
                        "Compile PO files to binary MO files via pybabel",
                        std::nullopt,
                        {positional_path("path", "PATH", false, kWorkspacePathHelp), locale_option()},
                        {}};
    // The version text comes from the VORLANE_VERSION macro.
    return CommandSpec{"vorlane",
                       "Language server for Python Babel i18n",
                       std::string(VORLANE_VERSION),
                       {},
                       {std::move(lsp), std::move(check), std::move(stats), std::move(extract), std::move(update),
                        std::move(compile)}};
}

// A linear scan whose index is cast to the enum, e.g. "json-lines" at index 3 gives
// OutputFormat::JsonLines; this holds only while the enum and OUTPUT_FORMAT_NAMES keep the same
// order.
std::optional<OutputFormat> parse_output_format(std::string_view value) {
    for (std::size_t i = 0; i < OUTPUT_FORMAT_NAMES.size(); ++i) {
        if (OUTPUT_FORMAT_NAMES[i] == value) return static_cast<OutputFormat>(i);
    }
    return std::nullopt;
}

std::optional<StatsFormat> parse_stats_format(std::string_view value) {
    for (std::size_t i = 0; i < STATS_FORMAT_NAMES.size(); ++i) {
        if (STATS_FORMAT_NAMES[i] == value) return static_cast<StatsFormat>(i);
    }
    return std::nullopt;
}

// The inverse of parse_output_format; `format` must be one of the declared enumerators, or the
// index runs past the array.
std::string_view output_format_name(OutputFormat format) {
    return OUTPUT_FORMAT_NAMES[static_cast<std::size_t>(format)];
}

// With no subcommand, or a name not handled below, the Cli has no command, which run_cli takes as
// the language server.
Cli read_cli(const args::ArgMatches& matches) {
    Cli cli;
    if (!matches.subcommand || !matches.subcommand_matches) return cli;
    const std::string& name = *matches.subcommand;
    const args::ArgMatches& sub = *matches.subcommand_matches;
    if (name == "lsp") {
        cli.command = LspArgs{sub.has("stdio")};
    } else if (name == "check") {
        CheckArgs check;
        check.paths = paths_of(sub);
        check.select = sub.all("select");
        check.ignore = sub.all("ignore");
        // The parser already fills in the default; the fallbacks apply only when the value is
        // absent or is no known name, and then they give Concise (Table for stats).
        check.output_format =
            parse_output_format(sub.first("output_format").value_or("concise")).value_or(OutputFormat::Concise);
        check.fix = sub.has("fix");
        check.exit_zero = sub.has("exit_zero");
        cli.command = std::move(check);
    } else if (name == "stats") {
        StatsArgs stats;
        stats.paths = paths_of(sub);
        stats.output_format =
            parse_stats_format(sub.first("output_format").value_or("table")).value_or(StatsFormat::Table);
        cli.command = std::move(stats);
    } else if (name == "extract") {
        cli.command = ExtractArgs{path_of(sub)};
    } else if (name == "update") {
        cli.command = UpdateArgs{path_of(sub), sub.first("locale")};
    } else if (name == "compile") {
        cli.command = CompileArgs{path_of(sub), sub.first("locale")};
    }
    return cli;
}

// The tree is built anew for each call; help, version and usage errors come back as the ParseExit,
// and only a completed parse reaches read_cli.
std::variant<Cli, args::ParseExit> parse_cli(const std::vector<std::string>& argv) {
    args::ParseOutcome outcome = args::parse_command_line(build_cli_command(), argv);
    if (auto* exit = std::get_if<args::ParseExit>(&outcome)) return *exit;
    return read_cli(std::get<args::ArgMatches>(outcome));
}

}  // namespace vorlane

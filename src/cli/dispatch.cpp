#include "cli/dispatch.h"

#include <cstdio>
#include <string_view>
#include <type_traits>
#include <variant>

#include "cli/check/check_command.h"
#include "cli/command_line.h"
#include "server/run_server.h"

namespace vorlane {

namespace {

void write_all(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

// Exit code of a command whose driver is not part of this build yet: the
// command line was valid (so not the usage-error code 2), but nothing ran, so
// a script must not read it as success.
constexpr int kNotAvailableExitCode = 1;

int not_available(std::string_view command) {
    write_all(stderr, "error: the '" + std::string(command) + "' command is not available in this build\n");
    return kNotAvailableExitCode;
}

}  // namespace

int run_cli(const std::vector<std::string>& argv) {
    std::variant<Cli, args::ParseExit> parsed = parse_cli(argv);
    if (auto* exit = std::get_if<args::ParseExit>(&parsed)) {
        write_all(stdout, exit->stdout_text);
        write_all(stderr, exit->stderr_text);
        return exit->exit_code;
    }
    const Cli& cli = std::get<Cli>(parsed);
    if (!cli.command) return run_lsp_server();  // no subcommand: the language server

    return std::visit(
        [](const auto& command) -> int {
            using T = std::decay_t<decltype(command)>;
            if constexpr (std::is_same_v<T, LspArgs>) {
                return run_lsp_server();  // `stdio` changes nothing: stdio is the only transport
            } else if constexpr (std::is_same_v<T, CheckArgs>) {
                return check_command(command);
            } else if constexpr (std::is_same_v<T, StatsArgs>) {
                // The coverage and pybabel drivers are built separately; until
                // they exist these commands parse but report that they cannot run.
                return not_available("stats");
            } else if constexpr (std::is_same_v<T, ExtractArgs>) {
                return not_available("extract");
            } else if constexpr (std::is_same_v<T, UpdateArgs>) {
                return not_available("update");
            } else {
                static_assert(std::is_same_v<T, CompileArgs>);
                return not_available("compile");
            }
        },
        *cli.command);
}

}  // namespace vorlane

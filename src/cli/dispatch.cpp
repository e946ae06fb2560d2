#include "cli/dispatch.h"

#include <cstdio>
#include <string_view>
#include <type_traits>
#include <variant>

#include "cli/check/check_command.h"
#include "cli/command_line.h"
#include "cli/pybabel/pybabel_command.h"
#include "cli/stats/stats_command.h"
#include "cli/write_text.h"
#include "server/run_server.h"
#include "util/stop_request.h"
#include "util/termination_signals.h"

namespace vorlane {

namespace {

// A pybabel command in the foreground: a termination signal stops pybabel
// (with what it started), removes the files made for it and then ends the
// process by that signal; without a run in flight the signal ends it at once.
int run_pybabel_stoppably(PybabelCommand command, const std::optional<std::filesystem::path>& path,
                          const std::optional<std::string>& locale) {
    StopRequest interrupt;
    const TerminationSignals signals([&interrupt](int) { return interrupt.request_and_wait(); });
    return run_pybabel_command(command, path, locale, stderr, &interrupt);
}

}  // namespace

int run_cli(const std::vector<std::string>& argv) {
    std::variant<Cli, args::ParseExit> parsed = parse_cli(argv);
    if (auto* exit = std::get_if<args::ParseExit>(&parsed)) {
        write_text(stdout, exit->stdout_text);
        write_text(stderr, exit->stderr_text);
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
                return run_stats(command);
            } else if constexpr (std::is_same_v<T, ExtractArgs>) {
                return run_pybabel_stoppably(PybabelCommand::Extract, command.path, std::nullopt);
            } else if constexpr (std::is_same_v<T, UpdateArgs>) {
                return run_pybabel_stoppably(PybabelCommand::Update, command.path, command.locale);
            } else {
                static_assert(std::is_same_v<T, CompileArgs>);
                return run_pybabel_stoppably(PybabelCommand::Compile, command.path, command.locale);
            }
        },
        *cli.command);
}

}  // namespace vorlane

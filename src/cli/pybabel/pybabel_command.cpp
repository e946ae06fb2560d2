#include "cli/pybabel/pybabel_command.h"

#include <fmt/format.h>

#include <system_error>

#include "config/config.h"
#include "config/project_root.h"
#include "extract/pybabel_keywords.h"

namespace vorlane {

std::filesystem::path command_start_path(const std::optional<std::filesystem::path>& path) {
    std::error_code error;
    if (path) {
        std::filesystem::path canonical = std::filesystem::canonical(*path, error);
        return error ? *path : canonical;
    }
    std::filesystem::path cwd = std::filesystem::current_path(error);
    return error ? std::filesystem::path(".") : cwd;
}

int run_pybabel_command(PybabelCommand command, const std::optional<std::filesystem::path>& path,
                        const std::optional<std::string>& locale, std::FILE* err) {
    const std::filesystem::path start = command_start_path(path);
    const std::filesystem::path root = find_project_root(start).value_or(start);
    const Config config = load_config(root);

    PybabelRequest request;
    request.locale_dirs = resolve_locale_dirs(root, config);
    request.root = root;
    request.pybabel_path = config.pybabel_path;
    request.domains = config.domains;
    request.locale = locale;
    request.keywords = pybabel_extract_keywords(config.extra_keywords);

    Result<std::monostate, PybabelError> outcome = run_pybabel(command, request);
    if (outcome) return 0;
    std::string message;
    if (std::holds_alternative<PybabelNotFound>(outcome.error())) {
        message = fmt::format("error: {}\n", kPybabelNotFoundMessage);
    } else {
        const PybabelFailed& failed = std::get<PybabelFailed>(outcome.error());
        message = fmt::format("pybabel error (exit {}):\n{}\n", failed.exit_code, failed.message);
    }
    std::fwrite(message.data(), 1, message.size(), err);
    std::fflush(err);
    return 1;
}

}  // namespace vorlane

/*
 * Shared helpers for building diagnostics from the code table, making inserted text valid UTF-8,
 * and turning catalog paths into file URIs.
 */
#include "features/diagnostics/rule_support.h"

#include <cstdlib>
#include <system_error>

#include "util/uri.h"
#include "util/utf8.h"

namespace vorlane::rules {

const DiagnosticCodeInfo& code_info(std::string_view code) {
    const DiagnosticCodeInfo* info = find_diagnostic_code(code);
    // Every caller passes a constant from the table; anything else is a
    // programming error caught by the tests.
    if (info == nullptr) std::abort();
    return *info;
}

Diagnostic code_diagnostic(const ByteRange& range, std::string_view code) {
    const DiagnosticCodeInfo& info = code_info(code);
    return make_diagnostic(range, info.code, info.severity, info.message);
}

std::string message_value(std::string_view text) {
    // Checking first returns valid text as a plain copy and converts only when needed.
    return is_valid_utf8(text) ? std::string(text) : to_valid_utf8(text);
}

std::optional<std::string> catalog_document_uri(const std::filesystem::path& path) {
    // An empty path yields no URI.
    if (path.empty()) return std::nullopt;
    if (path.is_absolute()) return path_to_uri(path);
    std::error_code error;
    // The error_code overload reports a failure, such as an unreadable current directory, through
    // `error` instead of throwing.
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) return std::nullopt;
    return path_to_uri(absolute);
}

}  // namespace vorlane::rules

#pragma once
// Small helpers shared by the catalog, translation and project rules: records
// built from the code table, message values made safe to publish, and the
// document URI of a catalog path.
#include <fmt/format.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "features/diagnostics/diagnostic.h"

namespace vorlane::rules {

// The table row of one of the 32 codes (the code must be one of them).
const DiagnosticCodeInfo& code_info(std::string_view code);

// A record for a code whose message has no placeholder.
Diagnostic code_diagnostic(const ByteRange& range, std::string_view code);

// A text inserted into a message: unchanged when it is valid UTF-8, else with
// every invalid byte replaced by U+FFFD (a published message must be UTF-8).
std::string message_value(std::string_view text);

// A record for a code whose message has `{}` placeholders, filled in order.
template <typename... Args>
Diagnostic formatted_code_diagnostic(const ByteRange& range, std::string_view code, const Args&... args) {
    const DiagnosticCodeInfo& info = code_info(code);
    return make_formatted_diagnostic(range, info.code, info.severity, fmt::format(fmt::runtime(info.message), args...));
}

// The file URI of a catalog path; a relative path is taken against the
// current directory first. None when the path cannot be expressed as a URI.
std::optional<std::string> catalog_document_uri(const std::filesystem::path& path);

}  // namespace vorlane::rules

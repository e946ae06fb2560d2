#pragma once
// The diagnostic record every rule produces (the protocol's Diagnostic, with
// ranges in UTF-8 byte columns until the server converts them), the
// table of the 32 codes with their severities and messages, and the helpers
// that place findings about catalog entries.
#include "util/byte_range.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vorlane {

struct CatalogEntry;

enum class DiagnosticSeverity : std::uint8_t {
    Error = 1,
    Warning = 2,
    Information = 3,
    Hint = 4,
};

struct DiagnosticRelatedInformation {
    ByteLocation location;
    std::string message;
    friend bool operator==(const DiagnosticRelatedInformation&, const DiagnosticRelatedInformation&) = default;
};

// The protocol allows a text or an integer code; our rules always use a text.
using DiagnosticCode = std::variant<std::string, std::int32_t>;

inline constexpr std::string_view kDiagnosticSource = "vorlane";

struct Diagnostic {
    ByteRange range;
    std::optional<DiagnosticSeverity> severity;  // only the configured filter changes or removes it
    std::optional<DiagnosticCode> code;
    std::optional<std::string> source{std::string(kDiagnosticSource)};  // absent only in records read from a client
    std::string message;
    std::optional<std::vector<DiagnosticRelatedInformation>> related_information;

    // The code when it is a text, else nullptr.
    const std::string* code_text() const { return code ? std::get_if<std::string>(&*code) : nullptr; }

    friend bool operator==(const Diagnostic&, const Diagnostic&) = default;
};

// One row of the code table. Messages may hold `{}` placeholders that the rule
// fills (fmt syntax); texts are byte-exact.
struct DiagnosticCodeInfo {
    std::string_view code;
    DiagnosticSeverity severity;
    std::string_view message;
};

// Every code with its fixed severity and message, in ascending byte order of
// the code: 7 "msg/", 22 "po/", 3 "proj/".
inline constexpr std::array<DiagnosticCodeInfo, 32> DIAGNOSTIC_CODE_TABLE{{
    {"msg/empty-id", DiagnosticSeverity::Warning,
     "empty string is reserved for the gettext catalog header and never resolves to a translation"},
    {"msg/format-before-call", DiagnosticSeverity::Warning,
     "the string is formatted before _(); pass placeholders through gettext instead"},
    {"msg/fstring-in-call", DiagnosticSeverity::Warning,
     "f-string is interpolated before _(); the catalog never sees this template"},
    {"msg/implicit-concat", DiagnosticSeverity::Hint,
     "implicit string concatenation \u2014 prefer a single string literal"},
    {"msg/missing-in-locale", DiagnosticSeverity::Information, "msgid '{}' is untranslated in: {}"},
    {"msg/non-constant-id", DiagnosticSeverity::Information,
     "msgid must be a string literal; pybabel extract cannot read this argument"},
    {"msg/unknown-id", DiagnosticSeverity::Warning, "msgid '{}' is in no catalog or template"},
    {"po/accelerator-mismatch", DiagnosticSeverity::Information,
     "source has 1 accelerator marker (&), translation has {}"},
    {"po/blank", DiagnosticSeverity::Warning, "translation is whitespace-only"},
    {"po/bracket-count", DiagnosticSeverity::Hint, "bracket count differs from the source"},
    {"po/double-space", DiagnosticSeverity::Hint, "translation contains a double space not present in the source"},
    {"po/duplicate-id", DiagnosticSeverity::Error, "duplicate msgid '{}' \u2014 first defined at line {}"},
    {"po/end-punctuation", DiagnosticSeverity::Information, "trailing punctuation differs from the source"},
    {"po/escape-mismatch", DiagnosticSeverity::Warning, "backslash escape sequences differ from the source"},
    {"po/extra-variable", DiagnosticSeverity::Warning, "translation has extra {} placeholder(s) {} not in source"},
    {"po/format-mismatch", DiagnosticSeverity::Warning, "{} placeholder(s) {} missing from translation"},
    {"po/fuzzy", DiagnosticSeverity::Information, "entry is marked fuzzy and needs review"},
    {"po/header-missing", DiagnosticSeverity::Warning, "catalog has no header entry (missing msgid \"\")"},
    {"po/missing-translation", DiagnosticSeverity::Information, "'{}' has no translation"},
    {"po/newline-count", DiagnosticSeverity::Warning, "\\n count: source has {}, translation has {}"},
    {"po/number-mismatch", DiagnosticSeverity::Information, "numeric literals differ between source and translation"},
    {"po/obsolete", DiagnosticSeverity::Hint, "obsolete entry '{}' is absent from the .pot template"},
    {"po/plural-count", DiagnosticSeverity::Warning, "expected {} plural form(s) (nplurals={}), found {}"},
    {"po/repeated-word", DiagnosticSeverity::Hint, "translation repeats a word consecutively"},
    {"po/same-plurals", DiagnosticSeverity::Hint, "all plural forms are identical"},
    {"po/unchanged", DiagnosticSeverity::Hint, "translation is identical to the source string"},
    {"po/url-changed", DiagnosticSeverity::Information,
     "URL '{}' from source is absent or path-altered in translation"},
    {"po/whitespace-edges", DiagnosticSeverity::Information, "leading or trailing whitespace differs from the source"},
    {"po/xml-tag-mismatch", DiagnosticSeverity::Warning, "XML/HTML tag structure differs from the source"},
    {"proj/inconsistent-translation", DiagnosticSeverity::Information,
     "conflicting translations for '{}' in locale '{}'"},
    {"proj/missing-locale-file", DiagnosticSeverity::Information, "no '.po' for locale '{}' in domain '{}'"},
    {"proj/unused-id", DiagnosticSeverity::Hint, "msgid '{}' is not referenced in any source file"},
}};

// The 32 code texts in the table's order.
inline constexpr std::array<std::string_view, 32> DIAGNOSTIC_CODES = [] {
    std::array<std::string_view, 32> codes{};
    for (std::size_t i = 0; i < codes.size(); ++i) codes[i] = DIAGNOSTIC_CODE_TABLE[i].code;
    return codes;
}();

// "po/header-missing" has three messages: the table holds the first.
inline constexpr std::string_view kHeaderMissingNoHeaderMessage = "catalog has no header entry (missing msgid \"\")";
inline constexpr std::string_view kHeaderMissingNoCharsetMessage = "header lacks a Content-Type charset declaration";
inline constexpr std::string_view kHeaderMissingNoPluralFormsMessage =
    "header lacks a Plural-Forms declaration for a catalog with plural entries";
// The message of the related item of "po/duplicate-id".
inline constexpr std::string_view kDuplicateIdRelatedMessage = "first defined at line {}";

// The table row of a code, or nullptr when the text is none of the 32 codes.
const DiagnosticCodeInfo* find_diagnostic_code(std::string_view code);

// A record with the given code, severity and constant message (copied).
Diagnostic make_diagnostic(const ByteRange& range, std::string_view code, DiagnosticSeverity severity,
                           std::string_view message);

// The same for a message already formatted by the rule; the text is moved in.
Diagnostic make_formatted_diagnostic(const ByteRange& range, std::string_view code, DiagnosticSeverity severity,
                                     std::string message);

// The zero-width range at column 0 of a catalog entry's msgid line (1-based
// line in the entry; an unknown line, 0, maps to line 0).
ByteRange entry_line_range(std::uint32_t line);
ByteRange entry_range(const CatalogEntry& entry);

// A related-information item pointing at an entry, carrying its first
// translation as the message. A relative path is taken against the current
// directory; none when the path has no file URI (an empty path).
std::optional<DiagnosticRelatedInformation> related_info_for_entry(const CatalogEntry& entry);

int severity_number(DiagnosticSeverity severity);

// JSON in the protocol's form. Decoding is strict about the types of the
// members it reads and ignores members it does not know.
// The protocol's JSON shape with the columns still in UTF-8 bytes, as the
// rules produce them: for records in tests and logs, never sent to a client.
void to_json(nlohmann::json& j, const ByteRange& value);
void from_json(const nlohmann::json& j, ByteRange& value);
void to_json(nlohmann::json& j, const ByteLocation& value);
void from_json(const nlohmann::json& j, ByteLocation& value);
void to_json(nlohmann::json& j, const DiagnosticSeverity& value);
void from_json(const nlohmann::json& j, DiagnosticSeverity& value);
void to_json(nlohmann::json& j, const DiagnosticRelatedInformation& value);
void from_json(const nlohmann::json& j, DiagnosticRelatedInformation& value);
void to_json(nlohmann::json& j, const Diagnostic& value);
void from_json(const nlohmann::json& j, Diagnostic& value);

}  // namespace vorlane

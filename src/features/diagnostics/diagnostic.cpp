/*
 * Implements the code table lookup, the diagnostic constructors, the placement of entry findings
 * and the JSON conversion of the records. The table's ascending order is checked at compile time
 * because find_diagnostic_code searches it by binary search. The writers emit the protocol's
 * member names and write an optional member only when it is set. The Diagnostic reader fills a
 * fresh record and assigns it at the end, treating a missing or null optional member as absent.
 */
#include "features/diagnostics/diagnostic.h"

#include "catalog/catalog_entry.h"
#include "features/diagnostics/rule_support.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>
#include <utility>

namespace vorlane {

namespace {

constexpr bool table_is_sorted() {
    for (std::size_t i = 1; i < DIAGNOSTIC_CODE_TABLE.size(); ++i) {
        // Strict less-than, so a repeated code fails the check as well.
        if (!(DIAGNOSTIC_CODE_TABLE[i - 1].code < DIAGNOSTIC_CODE_TABLE[i].code)) return false;
    }
    return true;
}
static_assert(table_is_sorted(), "the code table must stay in ascending byte order");

// A member that is missing or null counts as absent.
const nlohmann::json* optional_member(const nlohmann::json& j, const char* name) {
    auto it = j.find(name);
    if (it == j.end() || it->is_null()) return nullptr;
    return &*it;
}

}  // namespace

// lower_bound finds the first row not below the text; the equality test then rejects near misses,
// so "po/fuz" lands on "po/fuzzy" and gives nullptr.
const DiagnosticCodeInfo* find_diagnostic_code(std::string_view code) {
    auto it = std::lower_bound(DIAGNOSTIC_CODE_TABLE.begin(), DIAGNOSTIC_CODE_TABLE.end(), code,
                               [](const DiagnosticCodeInfo& row, std::string_view key) { return row.code < key; });
    if (it == DIAGNOSTIC_CODE_TABLE.end() || it->code != code) return nullptr;
    return &*it;
}

Diagnostic make_diagnostic(const ByteRange& range, std::string_view code, DiagnosticSeverity severity,
                           std::string_view message) {
    return make_formatted_diagnostic(range, code, severity, std::string(message));
}

Diagnostic make_formatted_diagnostic(const ByteRange& range, std::string_view code, DiagnosticSeverity severity,
                                     std::string message) {
    Diagnostic diagnostic;
    diagnostic.range = range;
    diagnostic.severity = severity;
    diagnostic.code = std::string(code);
    diagnostic.message = std::move(message);
    return diagnostic;
}

ByteRange entry_line_range(std::uint32_t line) {
    // Turns the entry's 1-based line into a 0-based row; 0 and 1 both give row 0. The range is
    // zero-width at column 0.
    const std::uint32_t row = line == 0 ? 0 : line - 1;
    return ByteRange{{row, 0}, {row, 0}};
}

ByteRange entry_range(const CatalogEntry& entry) { return entry_line_range(entry.line); }

std::optional<DiagnosticRelatedInformation> related_info_for_entry(const CatalogEntry& entry) {
    // The same URI the rule families give the entry's catalog, so that a
    // catalog loaded by a relative path is still reachable.
    auto uri = rules::catalog_document_uri(entry.path);
    // No URI for the path means no related item at all.
    if (!uri) return std::nullopt;
    DiagnosticRelatedInformation info;
    info.location = ByteLocation{std::move(*uri), entry_range(entry)};
    // An entry without forms leaves the message empty.
    if (!entry.msgstr.empty()) info.message = entry.msgstr.front();
    return info;
}

int severity_number(DiagnosticSeverity severity) { return static_cast<int>(severity); }

void to_json(nlohmann::json& j, const DiagnosticSeverity& value) { j = severity_number(value); }

void from_json(const nlohmann::json& j, DiagnosticSeverity& value) {
    // Rejects non-integers and values outside 1 to 4 with type_error 302, the kind nlohmann::json
    // raises for type mismatches.
    if (!j.is_number_integer() || j.get<std::int64_t>() < 1 || j.get<std::int64_t>() > 4) {
        throw nlohmann::json::type_error::create(302, "severity must be 1, 2, 3 or 4", &j);
    }
    value = static_cast<DiagnosticSeverity>(j.get<std::int64_t>());
}

void to_json(nlohmann::json& j, const ByteRange& value) {
    // "character" carries the byte column here, not a UTF-16 offset.
    j = nlohmann::json{{"start", {{"line", value.start.line}, {"character", value.start.byte_column}}},
                       {"end", {{"line", value.end.line}, {"character", value.end.byte_column}}}};
}

void from_json(const nlohmann::json& j, ByteRange& value) {
    const auto read = [](const nlohmann::json& position, BytePosition& out) {
        position.at("line").get_to(out.line);
        position.at("character").get_to(out.byte_column);
    };
    read(j.at("start"), value.start);
    read(j.at("end"), value.end);
}

void to_json(nlohmann::json& j, const ByteLocation& value) {
    j = nlohmann::json{{"uri", value.uri}, {"range", value.range}};
}

void from_json(const nlohmann::json& j, ByteLocation& value) {
    j.at("uri").get_to(value.uri);
    j.at("range").get_to(value.range);
}

void to_json(nlohmann::json& j, const DiagnosticRelatedInformation& value) {
    j = nlohmann::json{{"location", value.location}, {"message", value.message}};
}

void from_json(const nlohmann::json& j, DiagnosticRelatedInformation& value) {
    j.at("location").get_to(value.location);
    j.at("message").get_to(value.message);
}

void to_json(nlohmann::json& j, const Diagnostic& value) {
    j = nlohmann::json::object();
    j["range"] = value.range;
    // Absent optional members are left out entirely; "range" and "message" are always written.
    if (value.severity) j["severity"] = *value.severity;
    if (value.code) {
        if (const auto* text = std::get_if<std::string>(&*value.code)) {
            j["code"] = *text;
        } else {
            j["code"] = std::get<std::int32_t>(*value.code);
        }
    }
    if (value.source) j["source"] = *value.source;
    j["message"] = value.message;
    if (value.related_information) j["relatedInformation"] = *value.related_information;
}

void from_json(const nlohmann::json& j, Diagnostic& value) {
    Diagnostic result;
    j.at("range").get_to(result.range);
    j.at("message").get_to(result.message);
    // The reset keeps the record's absence explicit. "source" matters more: its default is
    // "vorlane", so without the reset at 666, a record read without "source" would gain one.
    result.severity.reset();
    if (const auto* severity = optional_member(j, "severity")) result.severity = severity->get<DiagnosticSeverity>();
    if (const auto* code = optional_member(j, "code")) {
        if (code->is_string()) {
            result.code = code->get<std::string>();
        } else if (code->is_number_integer() && code->get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                   code->get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max()) {
            result.code = static_cast<std::int32_t>(code->get<std::int64_t>());
        } else {
            throw nlohmann::json::type_error::create(302, "code must be a string or an integer", code);
        }
    }
    result.source.reset();
    if (const auto* source = optional_member(j, "source")) result.source = source->get<std::string>();
    if (const auto* related = optional_member(j, "relatedInformation")) {
        result.related_information = related->get<std::vector<DiagnosticRelatedInformation>>();
    }
    // Assigned only after every read succeeded, so a throw leaves `value` as it was.
    value = std::move(result);
}

}  // namespace vorlane

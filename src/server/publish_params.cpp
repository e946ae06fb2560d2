/*
 * Serializes publishDiagnostics params directly into a string, with members in name order and no
 * whitespace, so the text matches a dumped JSON tree. publish_params_text writes the envelope and
 * hands each diagnostic to append_diagnostic, which converts ranges through the PositionEncoder.
 */
#include "server/publish_params.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <variant>

#include "util/json_text.h"

namespace vorlane {

namespace {

// The members of a Diagnostic in name order: code, message, range,
// relatedInformation, severity, source.
void append_diagnostic(std::string& out, const Diagnostic& diagnostic, std::string_view uri,
                       const PositionEncoder& encoder) {
    out += '{';
    // Optional members are written only when present. code comes first, so it carries its own
    // trailing comma; the later optional members lead with one.
    if (diagnostic.code) {
        out += R"("code":)";
        // code holds either a string or an int32; any value that is not a string is read as the
        // integer.
        if (const auto* text = std::get_if<std::string>(&*diagnostic.code)) {
            append_json_string(out, *text);
        } else {
            append_json_number(out, std::get<std::int32_t>(*diagnostic.code));
        }
        out += ',';
    }
    out += R"("message":)";
    append_json_string(out, diagnostic.message);
    out += R"(,"range":)";
    append_json(out, encoder.to_lsp_range(diagnostic.range));
    if (diagnostic.related_information) {
        out += R"(,"relatedInformation":[)";
        bool first = true;
        for (const DiagnosticRelatedInformation& related : *diagnostic.related_information) {
            if (!first) out += ',';
            first = false;
            // Related items point into catalogs at column 0, which reads the
            // same in every encoding; one in this document uses its text.
            const ByteRange& range = related.location.range;
            out += R"({"location":{"range":)";
            // A related item in another file keeps its byte range unchanged, while one inside uri
            // is converted like the diagnostic's own range.
            append_json(out, related.location.uri == uri ? encoder.to_lsp_range(range) : unconverted_range(range));
            out += R"(,"uri":)";
            append_json_string(out, related.location.uri);
            out += R"(},"message":)";
            append_json_string(out, related.message);
            out += '}';
        }
        out += ']';
    }
    if (diagnostic.severity) {
        out += R"(,"severity":)";
        append_json_number(out, severity_number(*diagnostic.severity));
    }
    if (diagnostic.source) {
        out += R"(,"source":)";
        append_json_string(out, *diagnostic.source);
    }
    out += '}';
}

}  // namespace

std::string publish_params_text(std::string_view uri, const std::vector<Diagnostic>& diagnostics,
                                const PositionEncoder& encoder) {
    std::string out;
    // The reserve assumes about 256 bytes per diagnostic. It only sizes the buffer, so longer
    // messages just reallocate.
    out.reserve(64 + diagnostics.size() * 256);
    out += R"({"diagnostics":[)";
    bool first = true;
    for (const Diagnostic& diagnostic : diagnostics) {
        // The first flag puts commas between elements only, never before the first or after the
        // last.
        if (!first) out += ',';
        first = false;
        append_diagnostic(out, diagnostic, uri, encoder);
    }
    // diagnostics comes before uri to keep the name order.
    out += R"(],"uri":)";
    append_json_string(out, uri);
    out += '}';
    return out;
}

}  // namespace vorlane

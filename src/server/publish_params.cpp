#include "server/publish_params.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdint>
#include <variant>

namespace vorlane {

namespace {

template <typename Integer>
void append_number(std::string& out, Integer value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// A JSON string as the tree's dump writes it: without forcing ASCII, with
// the short escapes, \u00XX for the other control characters, and invalid
// UTF-8 replaced. Plain ASCII is escaped here; anything else goes through the
// library's own writer so that its UTF-8 handling decides.
void append_string(std::string& out, std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            out += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            return;
        }
    }
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    std::size_t run = 0;  // start of the characters not yet copied
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20) continue;
        out.append(text.data() + run, i - run);
        run = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                out += "\\u00";
                out += kHex[(c >> 4) & 0xF];
                out += kHex[c & 0xF];
        }
    }
    out.append(text.data() + run, text.size() - run);
    out += '"';
}

void append_position(std::string& out, const Position& position) {
    out += R"({"character":)";
    append_number(out, position.character);
    out += R"(,"line":)";
    append_number(out, position.line);
    out += '}';
}

void append_range(std::string& out, const Range& range) {
    out += R"({"end":)";
    append_position(out, range.end);
    out += R"(,"start":)";
    append_position(out, range.start);
    out += '}';
}

// The members of a Diagnostic in name order: code, message, range,
// relatedInformation, severity, source.
void append_diagnostic(std::string& out, const Diagnostic& diagnostic, std::string_view uri,
                       const PositionEncoder& encoder) {
    out += '{';
    if (diagnostic.code) {
        out += R"("code":)";
        if (const auto* text = std::get_if<std::string>(&*diagnostic.code)) {
            append_string(out, *text);
        } else {
            append_number(out, std::get<std::int32_t>(*diagnostic.code));
        }
        out += ',';
    }
    out += R"("message":)";
    append_string(out, diagnostic.message);
    out += R"(,"range":)";
    append_range(out, encoder.to_lsp_range(diagnostic.range));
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
            append_range(out, related.location.uri == uri ? encoder.to_lsp_range(range) : unconverted_range(range));
            out += R"(,"uri":)";
            append_string(out, related.location.uri);
            out += R"(},"message":)";
            append_string(out, related.message);
            out += '}';
        }
        out += ']';
    }
    if (diagnostic.severity) {
        out += R"(,"severity":)";
        append_number(out, severity_number(*diagnostic.severity));
    }
    if (diagnostic.source) {
        out += R"(,"source":)";
        append_string(out, *diagnostic.source);
    }
    out += '}';
}

}  // namespace

std::string publish_params_text(std::string_view uri, const std::vector<Diagnostic>& diagnostics,
                                const PositionEncoder& encoder) {
    std::string out;
    out.reserve(64 + diagnostics.size() * 256);
    out += R"({"diagnostics":[)";
    bool first = true;
    for (const Diagnostic& diagnostic : diagnostics) {
        if (!first) out += ',';
        first = false;
        append_diagnostic(out, diagnostic, uri, encoder);
    }
    out += R"(],"uri":)";
    append_string(out, uri);
    out += '}';
    return out;
}

}  // namespace vorlane

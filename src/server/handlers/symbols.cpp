#include "server/handlers/symbols.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

#include "extract/document_kind.h"
#include "features/symbols.h"
#include "util/json_text.h"
#include "util/uri.h"

namespace vorlane {

namespace {

// The protocol's String symbol kind: every message is one.
constexpr int kStringSymbolKind = 15;

// The lists run to thousands of symbols, so they are written straight into
// JSON text (sent through RequestContext::set_result_text): building a JSON tree of them and
// dumping it took several times as long.
// A zero-width range at column 0 of the line: the same in every encoding.
void append_line_start_range(std::string& out, std::uint32_t line) {
    std::string position = R"({"line":)";
    append_json_number(position, line);
    position += R"(,"character":0})";
    out += R"({"start":)";
    out += position;
    out += R"(,"end":)";
    out += position;
    out += '}';
}

}  // namespace

JsonText handle_document_symbol(const Server& server, const TextDocumentParams& params) {
    if (!is_catalog_document(params.uri)) return "null";
    const auto path = uri_to_path(params.uri);
    if (!path) return "null";
    std::vector<CatalogSymbol> symbols;
    {
        auto index = server.state->index.read();
        symbols = document_symbols(*index, *path);
    }
    if (symbols.empty()) return "null";
    std::string text = "[";
    text.reserve(symbols.size() * 320);
    for (const CatalogSymbol& symbol : symbols) {
        if (text.size() > 1) text += ',';
        text += R"({"name":)";
        append_json_string(text, symbol.name);
        text += R"(,"detail":)";
        append_json_string(text, symbol.detail);
        text += R"(,"kind":)" + std::to_string(kStringSymbolKind) + R"(,"range":)";
        append_line_start_range(text, symbol.line);
        text += R"(,"selectionRange":)";
        append_line_start_range(text, symbol.line);
        text += '}';
    }
    text += ']';
    return text;
}

JsonText handle_workspace_symbol(const Server& server, const WorkspaceSymbolParams& params) {
    std::vector<WorkspaceSymbolPlace> symbols;
    {
        auto index = server.state->index.read();
        symbols = workspace_symbols(*index, params.query);
    }
    if (symbols.empty()) return "null";
    std::string text = "[";
    text.reserve(symbols.size() * 240);
    for (const WorkspaceSymbolPlace& symbol : symbols) {
        if (text.size() > 1) text += ',';
        text += R"({"name":)";
        append_json_string(text, symbol.name);
        text += R"(,"kind":)" + std::to_string(kStringSymbolKind) + R"(,"location":{"uri":)";
        append_json_string(text, symbol.location.uri);
        text += R"(,"range":)";
        append_line_start_range(text, symbol.location.range.start.line);
        text += "}}";
    }
    text += ']';
    return text;
}

}  // namespace vorlane

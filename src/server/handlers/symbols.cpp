#include "server/handlers/symbols.h"

#include <nlohmann/json.hpp>

#include "extract/document_kind.h"
#include "features/symbols.h"
#include "server/positions.h"
#include "util/uri.h"

namespace vorlane {

void from_json(const nlohmann::json& j, DocumentSymbolParams& params) {
    params.uri = j.at("textDocument").at("uri").get<std::string>();
}

void from_json(const nlohmann::json& j, WorkspaceSymbolParams& params) {
    params.query = j.at("query").get<std::string>();
}

namespace {

// The protocol's String symbol kind: every message is one.
constexpr int kStringSymbolKind = 15;

nlohmann::json line_start_range(std::uint32_t line) { return unconverted_range(ByteRange{{line, 0}, {line, 0}}); }

}  // namespace

nlohmann::json handle_document_symbol(const Server& server, const DocumentSymbolParams& params) {
    if (!is_catalog_document(params.uri)) return nullptr;
    const auto path = uri_to_path(params.uri);
    if (!path) return nullptr;
    std::vector<CatalogSymbol> symbols;
    {
        auto index = server.state->index.read();
        symbols = document_symbols(*index, *path);
    }
    if (symbols.empty()) return nullptr;
    nlohmann::json result = nlohmann::json::array();
    for (CatalogSymbol& symbol : symbols) {
        nlohmann::json range = line_start_range(symbol.line);
        result.push_back({{"name", std::move(symbol.name)},
                          {"detail", std::move(symbol.detail)},
                          {"kind", kStringSymbolKind},
                          {"range", range},
                          {"selectionRange", range}});
    }
    return result;
}

nlohmann::json handle_workspace_symbol(const Server& server, const WorkspaceSymbolParams& params) {
    std::vector<WorkspaceSymbolPlace> symbols;
    {
        auto index = server.state->index.read();
        symbols = workspace_symbols(*index, params.query);
    }
    if (symbols.empty()) return nullptr;
    nlohmann::json result = nlohmann::json::array();
    for (WorkspaceSymbolPlace& symbol : symbols) {
        result.push_back(
            {{"name", std::move(symbol.name)},
             {"kind", kStringSymbolKind},
             {"location",
              {{"uri", std::move(symbol.location.uri)}, {"range", unconverted_range(symbol.location.range)}}}});
    }
    return result;
}

}  // namespace vorlane

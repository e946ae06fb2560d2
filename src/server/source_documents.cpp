/*
 * Collects the open non-catalog documents that have calls and, when a workspace root exists, the
 * scanned remaining source files, into one list.
 */
#include "server/source_documents.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "extract/keywords.h"
#include "extract/workspace_scan.h"
#include "server/blocking_job.h"
#include "server/open_documents.h"
#include "util/file_kind.h"

namespace vorlane {

std::vector<SourceDocument> gather_source_documents(const Server& server) {
    ServerState& state = *server.state;
    std::vector<std::shared_ptr<const DocumentSnapshot>> open = open_snapshots(state);
    // Sorting by URI fixes the order of the open documents in the result, whatever order
    // open_snapshots returns them in.
    std::sort(open.begin(), open.end(), [](const auto& a, const auto& b) { return a->uri() < b->uri(); });

    std::vector<SourceDocument> documents;
    std::set<std::string> open_uris;
    std::optional<std::filesystem::path> root;
    std::vector<std::string> jinja_extensions;
    KeywordMap keywords;
    {
        auto config = state.config.read();
        for (const auto& snapshot : open) {
            if (snapshot->is_catalog()) continue;
            // Recorded before the kind and call checks, so even an open document with no calls or
            // no kind is left out of the scan.
            open_uris.insert(snapshot->uri());
            const auto kind = snapshot->source_kind(*config);
            if (!kind) continue;
            const auto calls = snapshot->calls(*config);
            // Open documents without calls are skipped, whereas scanned files are kept whatever
            // their calls.
            if (calls->empty()) continue;
            documents.push_back(SourceDocument{SourceFile{snapshot->uri(), *calls}, snapshot->text().text(), *kind});
        }
        if (const std::filesystem::path* workspace_root = state.workspace_root.get()) {
            root = *workspace_root;
            // The scan inputs are copied so the config read lock can be released before the slow
            // scan.
            jinja_extensions = config->jinja_extensions;
            keywords = build_keyword_map(config->extra_keywords);
        }
    }
    if (!root) return documents;

    auto scanned = run_blocking_job(
        [&] { return scan_workspace(*root, jinja_extensions, keywords, open_uris, /*keep_texts=*/true); });
    // A failed blocking job leaves only the open documents.
    if (!scanned) return documents;
    documents.reserve(documents.size() + scanned->size());
    for (ScannedSource& source : *scanned) {
        // The kind is recomputed from the file extension, and scanned files with no kind are
        // dropped.
        const auto kind = source_kind(file_extension(source.path), jinja_extensions);
        if (!kind) continue;
        documents.push_back(SourceDocument{std::move(source.file), std::move(source.text), *kind});
    }
    return documents;
}

}  // namespace vorlane

/*
 * Builds the unchanging versions of an open document and computes two things on first use under
 * their own locks: the calls extracted from the text and a catalog's parse error. open decodes the
 * URI and picks the kind from the extension. edited passes the path, kind and extension on to the
 * next version, so the URI is decoded only once. calls keeps its result together with the
 * extraction settings it used, and load_error parses the text at most once per version through
 * call_once.
 */
#include "server/document_snapshot.h"

#include "extract/jinja_extractor.h"
#include "extract/keywords.h"
#include "extract/python_extractor.h"
#include "util/uri.h"

namespace vorlane {

DocumentSnapshot::DocumentSnapshot(std::string uri, std::optional<std::filesystem::path> path, DocumentKind kind,
                                   std::string extension, TextBuffer text, std::uint64_t generation)
    : uri_(std::move(uri)),
      path_(std::move(path)),
      kind_(kind),
      extension_(std::move(extension)),
      text_(std::move(text)),
      generation_(generation) {
    // Built once here, so readers compare paths without building the key again.
    if (path_) path_key_.emplace(*path_);
}

std::shared_ptr<const DocumentSnapshot> DocumentSnapshot::open(std::string uri, TextBuffer text,
                                                               std::uint64_t generation) {
    std::optional<std::filesystem::path> path = uri_to_path(uri);
    std::string extension = path ? file_extension(*path) : std::string();
    // A URI that names no file gives an empty extension, so it is treated as a Source document.
    const DocumentKind kind = is_catalog_extension(extension) ? DocumentKind::Catalog : DocumentKind::Source;
    // A plain new, because make_shared cannot reach the private constructor.
    return std::shared_ptr<const DocumentSnapshot>(
        new DocumentSnapshot(std::move(uri), std::move(path), kind, std::move(extension), std::move(text), generation));
}

std::shared_ptr<const DocumentSnapshot> DocumentSnapshot::edited(TextBuffer text, std::uint64_t generation) const {
    return std::shared_ptr<const DocumentSnapshot>(
        new DocumentSnapshot(uri_, path_, kind_, extension_, std::move(text), generation));
}

std::optional<SourceKind> DocumentSnapshot::source_kind(const Config& config) const {
    return vorlane::source_kind(extension_, config.jinja_extensions);
}

std::shared_ptr<const std::vector<ExtractedCall>> DocumentSnapshot::calls(const Config& config) const {
    // Held through the extraction below, so a concurrent caller waits and then reuses the result.
    std::lock_guard lock(calls_mutex_);
    // The cached calls are reused only when both settings lists are equal. Any difference extracts
    // again and replaces the cache.
    if (calls_ && calls_->extra_keywords == config.extra_keywords &&
        calls_->jinja_extensions == config.jinja_extensions) {
        return calls_->calls;
    }
    std::vector<ExtractedCall> calls;
    // A document that is neither Python nor a template caches an empty list.
    if (const std::optional<SourceKind> kind = source_kind(config)) {
        const KeywordMap keywords = build_keyword_map(config.extra_keywords);
        calls = *kind == SourceKind::Python ? extract_python(text_.text(), keywords)
                                            : extract_jinja(text_.text(), keywords);
    }
    calls_ = ExtractedWith{config.extra_keywords, config.jinja_extensions,
                           std::make_shared<const std::vector<ExtractedCall>>(std::move(calls))};
    return calls_->calls;
}

const std::optional<CatalogLoadError>& DocumentSnapshot::load_error() const {
    std::call_once(load_checked_, [this] {
        // Non-catalogs and catalogs without a path keep no error.
        if (!is_catalog() || !path_) return;
        // A text loads exactly when it parses: the entries are not needed.
        auto parsed = parse_po_text(text_.text(), *path_);
        if (!parsed) load_error_ = parsed.error();
    });
    return load_error_;
}

}  // namespace vorlane

#pragma once
// One version of an open document, as every handler and lint reads it: the
// URI, the file path it names (decoded once), what kind of document it is,
// the text with its line index, the generation, and the calls extracted from
// the text. A snapshot never changes once built; an edit builds the next one
// (DocumentSnapshot::edited), so a reader holding a snapshot keeps a
// consistent view however many edits follow.
//
// The calls are extracted on first use and kept for the snapshot's life, so
// the lint and the requests at the cursor parse one version once. They
// depend on the configuration's extraction settings (extra keywords, Jinja
// extensions) as well as the text: they are kept for the settings they were
// extracted with, and extracted again when asked with other settings, so a
// configuration change never serves calls of the old settings.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "catalog/loader.h"
#include "config/config.h"
#include "extract/extracted_call.h"
#include "server/text_buffer.h"
#include "util/file_kind.h"
#include "util/path_key.h"

namespace vorlane {

// A catalog (".po"/".pot") or anything else; anything else goes through the
// source pipeline (configuration files included, which find no calls).
enum class DocumentKind { Source, Catalog };

class DocumentSnapshot {
public:
    // The first version of the document `uri`: the URI is decoded here, once
    // for every version that follows.
    static std::shared_ptr<const DocumentSnapshot> open(std::string uri, TextBuffer text, std::uint64_t generation);

    // The next version: this document's URI, path and kind with another text.
    std::shared_ptr<const DocumentSnapshot> edited(TextBuffer text, std::uint64_t generation) const;

    DocumentSnapshot(const DocumentSnapshot&) = delete;
    DocumentSnapshot& operator=(const DocumentSnapshot&) = delete;

    const std::string& uri() const { return uri_; }
    // The local file the URI names; none for a URI that names no file
    // ("untitled:", a remote scheme, an undecodable path).
    const std::optional<std::filesystem::path>& path() const { return path_; }
    // The same path compared component by component; none with the path.
    const std::optional<PathKey>& path_key() const { return path_key_; }
    DocumentKind kind() const { return kind_; }
    bool is_catalog() const { return kind_ == DocumentKind::Catalog; }
    // The extension of the file the URI names; empty when it names none.
    const std::string& extension() const { return extension_; }
    const TextBuffer& text() const { return text_; }
    // Changes with every version and never repeats within a run
    // (ServerState::next_generation).
    std::uint64_t generation() const { return generation_; }

    // The language of the document under the configuration's Jinja
    // extensions (decided by the extension alone, as for files on disk); none
    // for anything that is neither Python nor a template.
    std::optional<SourceKind> source_kind(const Config& config) const;

    // extract_document(text, uri, config): the calls in document order,
    // extracted once for each set of extraction settings (the last set asked
    // for is kept). Safe from any thread; a second caller waits for the first
    // one's extraction instead of repeating it. The caller holds `config` for
    // reading, so the snapshot's own lock comes after the configuration's.
    std::shared_ptr<const std::vector<ExtractedCall>> calls(const Config& config) const;

    // For a catalog, why its text does not load, found on first use and kept
    // for the snapshot's life (the text is parsed once per version); none
    // when it loads, and for any other kind. Safe from any thread.
    const std::optional<CatalogLoadError>& load_error() const;

private:
    DocumentSnapshot(std::string uri, std::optional<std::filesystem::path> path, DocumentKind kind,
                     std::string extension, TextBuffer text, std::uint64_t generation);

    struct ExtractedWith {
        std::vector<std::string> extra_keywords;
        std::vector<std::string> jinja_extensions;
        std::shared_ptr<const std::vector<ExtractedCall>> calls;
    };

    std::string uri_;
    std::optional<std::filesystem::path> path_;
    std::optional<PathKey> path_key_;
    DocumentKind kind_;
    std::string extension_;
    TextBuffer text_;
    std::uint64_t generation_;

    mutable std::mutex calls_mutex_;
    mutable std::optional<ExtractedWith> calls_;

    mutable std::once_flag load_checked_;
    mutable std::optional<CatalogLoadError> load_error_;
};

}  // namespace vorlane

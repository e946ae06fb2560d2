#pragma once
// The workspace walk for source files: which directories it leaves out, and
// the extraction of every Python source and template on disk.
#include "extract/extracted_call.h"
#include "extract/keywords.h"

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane {

class WorkPool;

// Directories named ".git", "venv", ".venv", "target", "__pycache__",
// ".mypy_cache" or ".pytest_cache" (exactly) are neither visited nor entered,
// the walk's root included. Names that are not valid UTF-8 are kept.
bool skip_workspace_dir(const std::filesystem::path& directory);

// The same test as a directory filter for `walk_directory`: true keeps.
inline bool keep_workspace_dir(const std::filesystem::path& directory) { return !skip_workspace_dir(directory); }

// One source file the scan read and found calls in.
struct ScannedSource {
    std::filesystem::path path;  // as the walk found it (below the absolute root)
    SourceFile file;  // its URI and calls
    std::string text;  // the text the calls were extracted from; empty unless asked for
};

// Every Python source ("py") and template (an extension in `jinja_extensions`,
// leading dots removed) below `root`, read from disk and extracted, in walk
// order; one SourceFile per file with at least one record. Symbolic links are
// neither followed nor read. Files open in the editor are skipped before they
// are read: by exact URI text, and by path, since editors encode URIs
// differently. Unreadable and non-UTF-8 files are skipped silently.
// Files are read and extracted on `pool`'s threads (on threads of their own
// without one).
std::vector<SourceFile> scan_workspace_sources(const std::filesystem::path& root,
                                               const std::vector<std::string>& jinja_extensions,
                                               const KeywordMap& keywords, const std::set<std::string>& open_uris,
                                               WorkPool* pool = nullptr);

// The same walk and extraction, keeping where each file was found and, with
// `keep_texts`, the text its call ranges were measured in (so they can be
// converted to editor positions without reading the file again).
std::vector<ScannedSource> scan_workspace(const std::filesystem::path& root,
                                          const std::vector<std::string>& jinja_extensions, const KeywordMap& keywords,
                                          const std::set<std::string>& open_uris, bool keep_texts,
                                          WorkPool* pool = nullptr);

}  // namespace vorlane

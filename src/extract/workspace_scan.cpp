#include "extract/workspace_scan.h"

#include "concurrency/parallel_for.h"
#include "extract/document_kind.h"
#include "extract/jinja_extractor.h"
#include "extract/python_extractor.h"
#include "util/file_io.h"
#include "util/fs_walk.h"
#include "util/path_key.h"
#include "util/uri.h"
#include "util/utf8.h"

#include <array>
#include <system_error>

namespace vorlane {

bool skip_workspace_dir(const std::filesystem::path& directory) {
    static constexpr std::array<std::string_view, 7> kSkipped = {
        ".git", "venv", ".venv", "target", "__pycache__", ".mypy_cache", ".pytest_cache",
    };
    // Normalised so that a root given as "venv/" is judged by "venv".
    const std::string name = normalize_components(directory).filename().string();
    for (const std::string_view skipped : kSkipped) {
        if (name == skipped) return true;
    }
    return false;
}

std::vector<SourceFile> scan_workspace_sources(const std::filesystem::path& root,
                                               const std::vector<std::string>& jinja_extensions,
                                               const KeywordMap& keywords, const std::set<std::string>& open_uris) {
    std::set<PathKey> open_paths;
    for (const std::string& uri : open_uris) {
        if (auto path = uri_to_path(uri)) open_paths.insert(PathKey(*path));
    }

    // File URIs need absolute paths; a relative root would otherwise yield nothing.
    std::error_code error;
    std::filesystem::path start = std::filesystem::absolute(root, error);
    if (error) start = root;

    // The walk only lists the files; reading and extracting them, the costly
    // part, is spread over the cores with results kept in walk order.
    struct Candidate {
        std::filesystem::path path;
        std::string uri;
        SourceKind kind;
    };
    std::vector<Candidate> candidates;
    walk_directory(start, keep_workspace_dir, [&](const WalkEntry& entry) {
        if (entry.kind != WalkEntryKind::File) return;
        const auto kind = source_kind(file_extension(entry.path), jinja_extensions);
        if (!kind) return;
        auto uri = path_to_uri(entry.path);
        if (!uri) return;
        if (open_uris.contains(*uri) || open_paths.contains(PathKey(entry.path))) return;
        candidates.push_back(Candidate{entry.path, std::move(*uri), *kind});
    });

    std::vector<std::vector<ExtractedCall>> calls = parallel_map(candidates.size(), [&](std::size_t i) {
        const Candidate& candidate = candidates[i];
        auto text = read_file(candidate.path);
        if (!text || !is_valid_utf8(*text)) return std::vector<ExtractedCall>{};
        return candidate.kind == SourceKind::Python ? extract_python(*text, keywords) : extract_jinja(*text, keywords);
    });
    std::vector<SourceFile> sources;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (!calls[i].empty()) sources.push_back(SourceFile{std::move(candidates[i].uri), std::move(calls[i])});
    }
    return sources;
}

}  // namespace vorlane

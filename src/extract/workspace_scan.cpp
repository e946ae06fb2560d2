/*
 * Lists a workspace's Python sources and templates, then extracts their gettext records in
 * parallel. The walk only collects candidate files and skips those open in the editor. Each
 * candidate is then read, checked for UTF-8, prefiltered and extracted into a slot of its own. The
 * slots are gathered in walk order, and files without a record are dropped. scan_workspace_sources
 * is the same scan with the texts discarded.
 */
#include "extract/workspace_scan.h"

#include "concurrency/work_pool.h"
#include "extract/jinja_extractor.h"
#include "extract/python_extractor.h"
#include "extract/source_prefilter.h"
#include "util/file_io.h"
#include "util/file_kind.h"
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

std::vector<ScannedSource> scan_workspace(const std::filesystem::path& root,
                                          const std::vector<std::string>& jinja_extensions, const KeywordMap& keywords,
                                          const std::set<std::string>& open_uris, bool keep_texts, WorkPool* pool) {
    std::set<PathKey> open_paths;
    for (const std::string& uri : open_uris) {
        // A URI that maps to no path can still match by its exact text below.
        if (auto path = uri_to_path(uri)) open_paths.insert(PathKey(*path));
    }

    // File URIs need absolute paths; a relative root would otherwise yield nothing.
    std::error_code error;
    std::filesystem::path start = std::filesystem::absolute(root, error);
    // On failure the scan goes on with the root as given rather than stopping.
    if (error) start = root;

    // The walk only lists the files; reading and extracting them, the costly
    // part, is spread over the cores with results kept in walk order.
    struct Candidate {
        std::filesystem::path path;
        std::string uri;
        SourceKind kind;
    };
    std::vector<Candidate> candidates;
    // keep_workspace_dir prunes skipped directories, the root included, before they are entered.
    walk_directory(start, keep_workspace_dir, [&](const WalkEntry& entry) {
        if (entry.kind != WalkEntryKind::File) return;
        const auto kind = source_kind(file_extension(entry.path), jinja_extensions);
        // Files whose extension gives no source kind are dropped before any read.
        if (!kind) return;
        auto uri = path_to_uri(entry.path);
        if (!uri) return;
        // The URI text catches exact matches, and PathKey catches the same file spelled
        // differently in an editor's URI.
        if (open_uris.contains(*uri) || open_paths.contains(PathKey(entry.path))) return;
        candidates.push_back(Candidate{entry.path, std::move(*uri), *kind});
    });

    struct Extracted {
        std::vector<ExtractedCall> calls;
        std::string text;
    };
    // Most sources call no gettext function: their bytes tell so without a parse.
    const SourcePrefilter prefilter(keywords);
    // Runs on several threads at once: it only reads candidates, prefilter and keywords, and
    // writes to no shared state.
    const auto extract_candidate = [&](std::size_t i) {
        const Candidate& candidate = candidates[i];
        auto text = read_file(candidate.path);
        // An empty Extracted has no calls, so the gathering loop below drops the file.
        if (!text || !is_valid_utf8(*text)) return Extracted{};
        const bool may_hold = candidate.kind == SourceKind::Python ? prefilter.may_hold_call(*text)
                                                                   : prefilter.may_hold_template_record(*text);
        if (!may_hold) return Extracted{};
        Extracted result;
        result.calls =
            candidate.kind == SourceKind::Python ? extract_python(*text, keywords) : extract_jinja(*text, keywords);
        // The text is kept only for files that will appear in the result, so skipped files hold no
        // memory.
        if (keep_texts && !result.calls.empty()) result.text = std::move(*text);
        return result;
    };
    // Sized up front so that each worker writes only its own index, which needs no locking and
    // keeps walk order.
    std::vector<Extracted> extracted(candidates.size());
    parallel_for_in(pool, candidates.size(), [&](std::size_t i) { extracted[i] = extract_candidate(i); });
    std::vector<ScannedSource> sources;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        // Files without a record yield no ScannedSource, so an index into sources is not an index
        // into candidates.
        if (extracted[i].calls.empty()) continue;
        sources.push_back(ScannedSource{std::move(candidates[i].path),
                                        SourceFile{std::move(candidates[i].uri), std::move(extracted[i].calls)},
                                        std::move(extracted[i].text)});
    }
    return sources;
}

std::vector<SourceFile> scan_workspace_sources(const std::filesystem::path& root,
                                               const std::vector<std::string>& jinja_extensions,
                                               const KeywordMap& keywords, const std::set<std::string>& open_uris,
                                               WorkPool* pool) {
    std::vector<SourceFile> files;
    // keep_texts is false because SourceFile carries no text.
    for (ScannedSource& source : scan_workspace(root, jinja_extensions, keywords, open_uris, false, pool)) {
        files.push_back(std::move(source.file));
    }
    return files;
}

}  // namespace vorlane

#include "server/catalog_watch_plan.h"

#include <algorithm>
#include <unordered_map>

#include "config/project_root.h"
#include "server/catalog_paths.h"
#include "util/fs_walk.h"
#include "util/path_key.h"

namespace vorlane {

namespace {

class Plan {
public:
    explicit Plan(const std::filesystem::path& root) : root_(root.lexically_normal()) {}

    // Lies in the workspace (".." resolved by its spelling).
    bool inside(const std::filesystem::path& path) const { return is_same_or_below(path.lexically_normal(), root_); }

    bool covered(const std::filesystem::path& directory) const {
        return std::any_of(watches_.begin(), watches_.end(), [&](const DirectoryWatch& watch) {
            return watch.recursive && is_same_or_below(directory, watch.directory);
        });
    }

    bool has(const std::filesystem::path& directory) const { return seen_.contains(PathKey(directory)); }

    void add(const std::filesystem::path& directory, bool recursive) {
        auto [at, inserted] = seen_.emplace(PathKey(directory), watches_.size());
        if (inserted) {
            watches_.push_back({directory, recursive});
        } else if (recursive) {
            watches_[at->second].recursive = true;
        }
    }

    // Every directory from `path`'s parent up to, not including, the root,
    // for its own entries: those that are there and not watched already.
    void add_parents(const std::filesystem::path& path) {
        const PathKey root_key(root_);
        for (std::filesystem::path at = normalize_components(path).parent_path(); inside(at); at = at.parent_path()) {
            if (PathKey(at) == root_key) return;
            if (has(at)) return;  // and its own parents with it
            if (is_real_directory(at) && !covered(at)) add(at, false);
            if (at == at.parent_path()) return;
        }
    }

    std::vector<DirectoryWatch> take() && { return std::move(watches_); }
    const std::vector<DirectoryWatch>& watches() const { return watches_; }

private:
    std::filesystem::path root_;
    std::vector<DirectoryWatch> watches_;
    std::unordered_map<PathKey, std::size_t> seen_;
};

}  // namespace

std::vector<std::filesystem::path> expected_locale_dirs(const std::filesystem::path& root, const Config& config) {
    return locale_dir_candidates(root, config.locale_dirs);
}

std::vector<DirectoryWatch> plan_catalog_watches(const std::filesystem::path& root,
                                                 const std::vector<std::filesystem::path>& expected_locale_dirs,
                                                 const std::vector<std::filesystem::path>& catalogs) {
    Plan plan(root);
    for (const std::filesystem::path& directory : expected_locale_dirs) {
        if (plan.inside(directory) && is_real_directory(directory)) plan.add(directory, true);
    }
    plan.add(root, false);
    // Each folder right below the root, for what appears in it: a template
    // extracted into a `babel/` or `i18n/` that held none yet. Hidden ones
    // (`.git`, `.venv`) are left out: their own entries change all the time
    // and hold no catalog.
    for (const WalkEntry& entry : directory_entries(root)) {
        if (entry.kind != WalkEntryKind::Directory || entry.path.filename().native().starts_with('.')) continue;
        if (!plan.covered(entry.path)) plan.add(entry.path, false);
    }
    for (const std::filesystem::path& catalog : catalogs) {
        const std::filesystem::path directory = catalog.parent_path();
        if (directory.empty() || !plan.inside(directory) || plan.has(directory) || plan.covered(directory)) continue;
        plan.add(directory, false);
    }
    // The way from the root to each of them, and to the expected places
    // that are not there yet.
    const std::vector<DirectoryWatch> found = plan.watches();
    for (const DirectoryWatch& watch : found) plan.add_parents(watch.directory);
    for (const std::filesystem::path& directory : expected_locale_dirs) {
        if (plan.inside(directory)) plan.add_parents(directory);
    }
    return std::move(plan).take();
}

}  // namespace vorlane

#include "server/catalog_watch_plan.h"

#include <algorithm>
#include <optional>
#include <string>
#include <system_error>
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
        return std::any_of(recursive_.begin(), recursive_.end(),
                           [&](const std::filesystem::path& watched) { return is_same_or_below(directory, watched); });
    }

    bool has(const std::filesystem::path& directory) const { return seen_.contains(PathKey(directory)); }

    // Planned for all its entries.
    bool watched_whole(const std::filesystem::path& directory) const {
        const auto at = seen_.find(PathKey(directory));
        return at != seen_.end() && !watches_[at->second].only_entries;
    }

    // For all its entries (and everything below them, when recursive).
    void add(const std::filesystem::path& directory, bool recursive) {
        auto [at, inserted] = seen_.emplace(PathKey(directory), watches_.size());
        if (recursive && (inserted || !watches_[at->second].recursive)) recursive_.push_back(directory);
        if (inserted) {
            watches_.push_back({directory, recursive});
            return;
        }
        DirectoryWatch& watch = watches_[at->second];
        watch.recursive = watch.recursive || recursive;
        watch.only_entries.reset();
    }

    // For the entry `name` alone (none: for its own loss alone), unless it is
    // watched for all its entries already.
    void add_kept(const std::filesystem::path& directory, const std::optional<std::string>& name) {
        auto [at, inserted] = seen_.emplace(PathKey(directory), watches_.size());
        if (inserted) watches_.push_back({directory, false, std::vector<std::string>{}});
        std::optional<std::vector<std::string>>& names = watches_[at->second].only_entries;
        if (!names || !name) return;
        const auto place = std::lower_bound(names->begin(), names->end(), *name);
        if (place == names->end() || *place != *name) names->insert(place, *name);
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

    // A place that held catalogs (or the root): watched for its own entries
    // when it is there, so that a catalog written back into it is seen;
    // else the nearest directory on the way to it that is there, for the
    // one entry that leads on, so that its return (and only that) is seen.
    // The directories between that one and the root are watched for their
    // own loss alone (each watch tells it), so that the way is still the
    // same path. Gone places collapse onto one watch: all of a folder that
    // went lead through the same entry of the directory above it; all of a
    // workspace that went, through its own name in the folder above it.
    void follow(const std::filesystem::path& place) {
        // A catalog folder still, say, planned with its way; or below a
        // recursive watch, which takes in whatever appears there.
        if (watched_whole(place) || covered(place)) return;
        std::filesystem::path at = normalize_components(place.lexically_normal());
        std::optional<std::string> leads_on;
        while (!there(at)) {
            std::filesystem::path up = at.parent_path();
            if (up.empty() || up == at) return;
            leads_on = at.filename().native();
            at = std::move(up);
        }
        if (leads_on) {
            add_kept(at, leads_on);
        } else {
            add(at, false);
        }
        const PathKey root_key(root_);
        for (std::filesystem::path up = at.parent_path(); inside(up) && PathKey(up) != root_key;
             up = up.parent_path()) {
            if (has(up)) return;  // and the rest of the way with it
            add_kept(up, std::nullopt);
            if (up == up.parent_path()) return;
        }
    }

    std::vector<DirectoryWatch> take() && { return std::move(watches_); }
    const std::vector<DirectoryWatch>& watches() const { return watches_; }

private:
    // A directory the walk would enter: below the root, a directory and no
    // link; the root and what is above it are followed as the walk follows
    // the root.
    bool there(const std::filesystem::path& directory) const {
        if (inside(directory) && PathKey(directory) != PathKey(root_)) return is_real_directory(directory);
        std::error_code error;
        return std::filesystem::is_directory(directory, error);
    }

    std::filesystem::path root_;
    std::vector<DirectoryWatch> watches_;
    std::vector<std::filesystem::path> recursive_;  // the directories of the recursive watches
    std::unordered_map<PathKey, std::size_t> seen_;
};

}  // namespace

std::vector<std::filesystem::path> expected_locale_dirs(const std::filesystem::path& root, const Config& config) {
    return locale_dir_candidates(root, config.locale_dirs);
}

std::vector<DirectoryWatch> plan_catalog_watches(const std::filesystem::path& root,
                                                 const std::vector<std::filesystem::path>& expected_locale_dirs,
                                                 const std::vector<std::filesystem::path>& catalogs,
                                                 const std::vector<std::filesystem::path>& places) {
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
    plan.follow(root);
    for (const std::filesystem::path& place : places) {
        if (plan.inside(place)) plan.follow(place);
    }
    return std::move(plan).take();
}

}  // namespace vorlane

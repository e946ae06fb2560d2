/*
 * Keeps lists of catalog file paths free of duplicates by comparing PathKey values rather than
 * path text. add_catalog_path and remove_catalog_path each scan the list once.
 * apply_catalog_list_edits loads the list into an EditableCatalogList, applies a batch of edits in
 * order, then writes the remaining entries back. The remaining entries keep their first order, and
 * new paths come after them.
 */
#include "server/catalog_paths.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "util/path_key.h"

namespace vorlane {

// When the list already holds the path, it returns false and leaves the list as it was. Otherwise
// the path is added at the end.
bool add_catalog_path(std::vector<std::filesystem::path>& files, const std::filesystem::path& path) {
    const PathKey key(path);
    if (std::any_of(files.begin(), files.end(), [&](const auto& listed) { return PathKey(listed) == key; })) {
        return false;
    }
    files.push_back(path);
    return true;
}

// Erases every entry with that key, which can be more than one if the list held duplicates.
bool remove_catalog_path(std::vector<std::filesystem::path>& files, const std::filesystem::path& path) {
    const PathKey key(path);
    const auto removed = std::erase_if(files, [&](const auto& listed) { return PathKey(listed) == key; });
    return removed > 0;
}

// For /a/b/x.po and then /a/c/y.po, the first file adds /a/b, /a and /. The second adds /a/c, then
// stops at /a.
void add_directories_holding(const std::vector<std::filesystem::path>& files, std::unordered_set<PathKey>& out) {
    for (const std::filesystem::path& file : files) {
        std::filesystem::path at = normalize_components(file).parent_path();
        // A directory met before had its own parents added then.
        while (!at.empty() && out.insert(PathKey(at)).second && at != at.parent_path()) at = at.parent_path();
    }
}

namespace {

// The list while a batch of edits is applied: entries are only appended or
// marked gone, so an entry's number stays valid for the tables that name it.
class EditableCatalogList {
public:
    // When the input repeats a path, only the first entry is kept listed. For [a, b, a], take
    // gives [a, b].
    explicit EditableCatalogList(std::vector<std::filesystem::path> files) : paths_(std::move(files)) {
        keys_.reserve(paths_.size());
        listed_.assign(paths_.size(), true);
        position_.reserve(paths_.size());
        for (std::size_t i = 0; i < paths_.size(); ++i) {
            keys_.emplace_back(paths_[i]);
            if (!position_.try_emplace(keys_[i], i).second) listed_[i] = false;
        }
    }

    // A path that was removed earlier in the batch gets a new entry here, so it moves to the end
    // of the result.
    bool add(const std::filesystem::path& path) {
        PathKey key(path);
        if (position_.contains(key)) return false;
        const std::size_t entry = paths_.size();
        paths_.push_back(path);
        keys_.push_back(key);
        listed_.push_back(true);
        position_.emplace(std::move(key), entry);
        if (below_) index_below(entry);
        return true;
    }

    // The entry is only marked gone: its number stays in below_, and remove_below skips it there.
    bool remove(const std::filesystem::path& path) {
        const auto found = position_.find(PathKey(path));
        if (found == position_.end()) return false;
        listed_[found->second] = false;
        position_.erase(found);
        return true;
    }

    // The index is built from the entries listed now; after that, add keeps it current.
    bool remove_below(const std::filesystem::path& directory) {
        if (!below_) {
            // Made only when a batch first unlists a folder.
            below_.emplace();
            for (std::size_t entry = 0; entry < paths_.size(); ++entry) {
                if (listed_[entry]) index_below(entry);
            }
        }
        const auto found = below_->find(PathKey(directory));
        if (found == below_->end()) return false;
        bool changed = false;
        for (const std::size_t entry : found->second) {
            if (!listed_[entry]) continue;
            listed_[entry] = false;
            position_.erase(keys_[entry]);
            changed = true;
        }
        // Only this folder's list is erased. Its ancestors and subfolders still name these
        // entries, and the listed_ check skips them.
        below_->erase(found);  // every entry it named is gone now
        return changed;
    }

    // Moves the paths out, so the list must not be used afterwards.
    std::vector<std::filesystem::path> take() {
        std::vector<std::filesystem::path> files;
        files.reserve(position_.size());
        for (std::size_t entry = 0; entry < paths_.size(); ++entry) {
            if (listed_[entry]) files.push_back(std::move(paths_[entry]));
        }
        return files;
    }

private:
    // Names the entry under each folder above it, however high.
    void index_below(std::size_t entry) {
        // For /a/b/x.po the entry goes under /a/b, /a and /. The loop stops at the root, where
        // parent_path gives the same path back.
        std::filesystem::path at = keys_[entry].path().parent_path();
        while (!at.empty()) {
            (*below_)[PathKey(at)].push_back(entry);
            if (at == at.parent_path()) break;
            at = at.parent_path();
        }
    }

    // paths_, keys_ and listed_ are indexed by the same entry number.
    std::vector<std::filesystem::path> paths_;
    std::vector<PathKey> keys_;
    std::vector<bool> listed_;
    std::unordered_map<PathKey, std::size_t> position_;  // of the listed entries
    std::optional<std::unordered_map<PathKey, std::vector<std::size_t>>> below_;
};

}  // namespace

// changed[i] tells whether edit i changed the list. Add and then Remove of one path in a batch
// gives true, true, and the path is gone. With no edits, files is left as it is; otherwise any
// duplicates in it are dropped too.
std::vector<bool> apply_catalog_list_edits(std::vector<std::filesystem::path>& files,
                                           const std::vector<CatalogListEdit>& edits) {
    std::vector<bool> changed(edits.size(), false);
    if (edits.empty()) return changed;
    EditableCatalogList list(std::move(files));
    for (std::size_t i = 0; i < edits.size(); ++i) {
        const CatalogListEdit& edit = edits[i];
        switch (edit.kind) {
            case CatalogListEdit::Kind::Add: changed[i] = list.add(edit.path); break;
            case CatalogListEdit::Kind::Remove: changed[i] = list.remove(edit.path); break;
            case CatalogListEdit::Kind::RemoveBelow: changed[i] = list.remove_below(edit.path); break;
        }
    }
    files = list.take();
    return changed;
}

// Keeps the first path of each key, in list order.
std::vector<std::filesystem::path> distinct_catalog_paths(const std::vector<std::filesystem::path>& files) {
    std::vector<std::filesystem::path> distinct;
    std::unordered_set<PathKey> seen;
    for (const auto& path : files) {
        if (seen.insert(PathKey(path)).second) distinct.push_back(path);
    }
    return distinct;
}

}  // namespace vorlane

#pragma once
// Recursive directory walk without following symbolic links. Entries come in
// file-system order, depth first (a directory, then everything below it).
// Unreadable directories and entries are skipped; the walk goes on.
#include <filesystem>
#include <functional>
#include <vector>

namespace vorlane {

enum class WalkEntryKind { File, Directory, Symlink, Other };

struct WalkEntry {
    std::filesystem::path path;
    WalkEntryKind kind = WalkEntryKind::Other;
};

// Decides about a directory (the starting one included): false drops it and
// everything below it (it is neither visited nor entered).
using WalkDirectoryFilter = std::function<bool(const std::filesystem::path& directory)>;
using WalkVisitor = std::function<void(const WalkEntry& entry)>;

// Visits `root` (when it is a directory that passes the filter) and every entry
// below it. A root that is a link is followed (only links below it are not);
// a root that is a file is visited as a single file entry.
void walk_directory(const std::filesystem::path& root, const WalkDirectoryFilter& filter, const WalkVisitor& visit);

// The entries of one directory, in listing order, kinds told as the walk
// tells them (a link is a link); empty when it cannot be read.
std::vector<WalkEntry> directory_entries(const std::filesystem::path& directory);

// A directory the walk enters from its parent: a directory itself, not a
// link to one.
bool is_real_directory(const std::filesystem::path& path);

// Whether `walk_directory(root, {}, ...)` would visit `path` as an entry of
// `kind` (File or Directory), judged from the file system now: `path` is
// `root` or lies below it (component by component; a ".." below the root
// counts as outside, since it may lead anywhere), every folder between them
// is a directory and not a link, and `path` itself is of that kind (the root
// itself followed when it is a link, as the walk follows it).
bool walk_reaches(const std::filesystem::path& root, const std::filesystem::path& path, WalkEntryKind kind);

// All regular files below `root`, in walk order.
inline void walk_files(const std::filesystem::path& root, const WalkDirectoryFilter& filter,
                       const std::function<void(const std::filesystem::path&)>& on_file) {
    walk_directory(root, filter, [&](const WalkEntry& entry) {
        if (entry.kind == WalkEntryKind::File) on_file(entry.path);
    });
}

}  // namespace vorlane

/*
 * Lists directories with readdir and classifies each entry from its dirent type, falling back to
 * lstat when that type is unknown, so links are reported as links and never followed.
 * walk_directory drives a depth-first walk over those listings with an explicit stack of frames,
 * each holding one directory's entries and a cursor, and asks the filter before a directory is
 * visited or listed. walk_reaches checks each component with lstat to tell whether that walk would
 * reach a path as a given kind. Only the root goes through stat, so a root link is followed.
 */
#include "util/fs_walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "util/path_key.h"

namespace vorlane {

namespace {

WalkEntryKind kind_of_stat(const struct stat& info) {
    if (S_ISREG(info.st_mode)) return WalkEntryKind::File;
    if (S_ISDIR(info.st_mode)) return WalkEntryKind::Directory;
    if (S_ISLNK(info.st_mode)) return WalkEntryKind::Symlink;
    return WalkEntryKind::Other;
}

// Uses the kind readdir reported and pays for an lstat only on DT_UNKNOWN, which keeps a link
// classed as Symlink rather than as its target; a failed lstat gives Other.
WalkEntryKind kind_of(const std::filesystem::path& path, unsigned char d_type) {
    switch (d_type) {
        case DT_REG: return WalkEntryKind::File;
        case DT_DIR: return WalkEntryKind::Directory;
        case DT_LNK: return WalkEntryKind::Symlink;
        case DT_UNKNOWN: {
            struct stat info {};
            if (::lstat(path.c_str(), &info) != 0) return WalkEntryKind::Other;
            return kind_of_stat(info);
        }
        default: return WalkEntryKind::Other;
    }
}

}  // namespace

std::vector<WalkEntry> directory_entries(const std::filesystem::path& directory) {
    std::vector<WalkEntry> entries;
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) return entries;
    while (struct dirent* item = ::readdir(dir)) {
        // Skipping . and .. keeps the walk from revisiting the directory itself or climbing to its
        // parent.
        if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0) continue;
        std::filesystem::path path = directory / item->d_name;
        WalkEntryKind kind = kind_of(path, item->d_type);
        entries.push_back({std::move(path), kind});
    }
    ::closedir(dir);
    return entries;
}

bool is_real_directory(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool walk_reaches(const std::filesystem::path& root, const std::filesystem::path& path, WalkEntryKind kind) {
    const std::optional<std::vector<std::filesystem::path>> below = components_within(path, root);
    if (!below) return false;
    struct stat info {};
    if (::stat(root.c_str(), &info) != 0) return false;
    // The path is the root itself: it is judged with stat, as the walk follows a root that is a
    // link.
    if (below->empty()) return kind_of_stat(info) == kind;
    if (!S_ISDIR(info.st_mode)) return false;
    std::filesystem::path at = root;
    for (std::size_t i = 0; i < below->size(); ++i) {
        at /= (*below)[i];
        if (::lstat(at.c_str(), &info) != 0) return false;
        // Every component before the last must be a real directory, and the last must have the
        // asked kind; for root/a/b as File, a must be a Directory and b a File under lstat.
        if (kind_of_stat(info) != (i + 1 == below->size() ? kind : WalkEntryKind::Directory)) return false;
    }
    return true;
}

void walk_directory(const std::filesystem::path& root, const WalkDirectoryFilter& filter, const WalkVisitor& visit) {
    // The starting point is followed when it is a link: the caller named it.
    struct stat info {};
    if (::stat(root.c_str(), &info) != 0) return;
    WalkEntry root_entry{root, kind_of_stat(info)};
    if (root_entry.kind != WalkEntryKind::Directory) {
        visit(root_entry);
        return;
    }
    if (filter && !filter(root)) return;
    visit(root_entry);

    // An explicit stack keeps deep trees off the call stack.
    struct Frame {
        std::vector<WalkEntry> entries;
        std::size_t next = 0;
    };
    std::vector<Frame> stack;
    stack.push_back({directory_entries(root), 0});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        // A finished frame is dropped, and the loop resumes its parent's listing.
        if (frame.next == frame.entries.size()) {
            stack.pop_back();
            continue;
        }
        // The cursor advances before any push_back, so the parent frame resumes at the next entry
        // once the child frame is popped.
        WalkEntry entry = std::move(frame.entries[frame.next++]);
        if (entry.kind == WalkEntryKind::Directory) {
            // A refused directory is neither visited nor listed, so its whole subtree is skipped.
            if (filter && !filter(entry.path)) continue;
            visit(entry);
            std::vector<WalkEntry> children = directory_entries(entry.path);
            stack.push_back({std::move(children), 0});  // `frame` is invalid from here on
        } else {
            visit(entry);
        }
    }
}

}  // namespace vorlane

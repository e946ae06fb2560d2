#pragma once
// Whole-file reads and writes.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "util/result.h"

namespace vorlane {

// The file's bytes, or the operating system's description of the failure
// (for example "No such file or directory").
Result<std::string> read_file(const std::filesystem::path& path);

// The path names nothing now: it, or a directory on its way, does not exist
// (a link that leads nowhere is something). False when that cannot be told.
bool names_nothing(const std::filesystem::path& path);

// Which file a path named when it was read: the regular file itself and, when
// the path was a symbolic link, that link and the file path it led to. Two
// reads of a path nobody touched in between give equal identities.
struct FileIdentity {
    struct Link {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::filesystem::path target;  // absolute, every link resolved

        friend bool operator==(const Link&, const Link&) = default;
    };

    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::optional<Link> link;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

struct FileRead {
    std::string bytes;
    FileIdentity identity;
};

// Why read_regular_file failed. `message` is the system's description for
// System and Directory ("Is a directory"), "not a regular file" for
// NotRegular and "larger than N bytes" for TooLarge.
struct RegularFileError {
    enum class Kind { System, Directory, NotRegular, TooLarge };
    Kind kind = Kind::System;
    int os_error = 0;  // the failed call's errno for System, EISDIR for Directory, 0 otherwise
    std::string message;
};

// The bytes of a regular file (links followed) with the identity of the file
// they came from. Anything else (a directory, a pipe, a device) is refused
// without opening it, and again when the opened file turns out to be one: a
// name replaced in between is opened without waiting for a writer. With
// `max_bytes`, a file larger than that is refused, by its size before
// reading and by what it gives while read (one that grows is cut off one
// byte past the bound).
Result<FileRead, RegularFileError> read_regular_file(const std::filesystem::path& path,
                                                     std::optional<std::size_t> max_bytes = std::nullopt);

// read_regular_file without a bound, failing with its message.
Result<FileRead> read_file_with_identity(const std::filesystem::path& path);

// The identity of the regular file that `path` names now, read or not.
Result<FileIdentity> identify_file(const std::filesystem::path& path);

struct WriteError {
    // The path no longer names the file that was read: it was replaced, or a
    // symbolic link was put in its place or changed. Nothing was written.
    bool replaced = false;
    std::string message;
};

// Writes `contents` to a temporary file in the same directory and renames it
// over the file that was read as `as_read`, keeping its mode, owner and group.
// Refused, with both the path and whatever it names now left alone, unless
// the path still names that same regular file just before the rename; a path
// that was a symbolic link when read must still be that link, leading to that
// file, and the file is replaced while the link stays. Also refused: a file
// without its owner's write permission, and one whose owner the new file
// cannot be given (a file of another user; only the group of the running
// user's own file may change, when it is a group the user cannot give). On
// failure the original is untouched and the error says why.
Result<std::monostate, WriteError> write_file_atomic(const std::filesystem::path& path, std::string_view contents,
                                                     const FileIdentity& as_read);

// The same for the file `path` names at the time of the call (identify_file):
// for a file this process has just made itself, not for one read earlier.
Result<std::monostate> write_file_atomic(const std::filesystem::path& path, std::string_view contents);

// Every byte from the descriptor's position to its end (`size_hint` bytes
// reserved first); the errno of a failed read. With `max_bytes`, the read
// stops one byte past it.
Result<std::string, int> read_to_end(int fd, std::size_t size_hint = 0,
                                     std::optional<std::size_t> max_bytes = std::nullopt);

// Whether `info` is the status of the file `device` and `inode`.
bool is_same_file(const struct stat& info, std::uint64_t device, std::uint64_t inode);

}  // namespace vorlane

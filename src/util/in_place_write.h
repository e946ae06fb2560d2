#pragma once
// Putting bytes back into a file that is already there, rather than replacing
// it by a new one: every name of the file (hard links), its mode, owner,
// ACLs and extended attributes stay, and only its write permission is needed,
// not its directory's. A program that empties a file and writes it again
// works on that same file; undoing its work belongs there too.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <time.h>

#include "util/result.h"

namespace vorlane {

struct InPlaceWriteError {
    // The path does not name that file now (gone, replaced, or not a regular
    // file): nothing was written.
    bool replaced = false;
    std::string message;  // the system's description
};

// Makes the regular file at `path` hold exactly `bytes`, provided the path
// (not followed when it is a symbolic link) still names the file `device`
// and `inode`: opened for writing without being created or emptied, checked
// through the open descriptor, written from its start, cut to the length of
// `bytes`, its modification time set to `modified` when given (where the
// system allows it: only the file's owner may choose a time), and flushed to
// disk. A failure part way leaves the file part written.
Result<std::monostate, InPlaceWriteError> write_in_place(const std::filesystem::path& path, std::uint64_t device,
                                                         std::uint64_t inode, std::string_view bytes,
                                                         std::optional<timespec> modified = std::nullopt);

}  // namespace vorlane

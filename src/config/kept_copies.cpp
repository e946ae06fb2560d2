/*
 * Stores byte strings in a chain of unnamed files, one per directory tried. keep appends to the
 * newest file until an append fails, then makes a file in the next directory. read finds the bytes
 * again by file index and span. Places stay valid because files are only ever added, never
 * removed.
 */
#include "config/kept_copies.h"

#include <system_error>
#include <utility>

namespace vorlane {

KeptCopies::KeptCopies(std::filesystem::path fallback) {
    std::error_code error;
    std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    // Without a temporary directory only the fallback is tried; this error is returned unless a
    // later failure replaces it.
    if (error) {
        last_error_ = error.message();
    } else {
        directories_.push_back(std::move(temp));
    }
    directories_.push_back(std::move(fallback));
}

Result<KeptCopies::Place> KeptCopies::keep(std::string_view bytes) {
    using R = Result<Place>;
    for (;;) {
        if (last_file_usable_) {
            Result<UnnamedFile::Span> span = files_.back().append(bytes);
            if (span) return R::ok(Place{files_.size() - 1, *span});
            last_error_ = span.error();
            last_file_usable_ = false;
        }
        // With every directory used up, the latest failure is returned, and every later call
        // returns it at once.
        if (next_directory_ == directories_.size()) return R::err(last_error_);
        Result<UnnamedFile> file = UnnamedFile::create(directories_[next_directory_++]);
        if (!file) {
            last_error_ = file.error();
            continue;
        }
        files_.push_back(std::move(file).value());
        last_file_usable_ = true;
    }
}

Result<std::string> KeptCopies::read(const Place& place) const {
    if (place.file >= files_.size()) return Result<std::string>::err("no such copy");
    return files_[place.file].read(place.span);
}

}  // namespace vorlane

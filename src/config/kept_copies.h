#pragma once
// Where a compile keeps the copies of the MO files it may empty: unnamed
// files (util/unnamed_file.h), first in the temporary directory, else in the
// locale directory, where the tool writes anyway. A copy that cannot be
// written in the one (a full temporary directory, not only one where no file
// can be made) goes to the other.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"
#include "util/unnamed_file.h"

namespace vorlane {

class KeptCopies {
public:
    // Where one copy lies.
    struct Place {
        std::size_t file = 0;
        UnnamedFile::Span span;
    };

    // The places, in the order tried: the temporary directory (TMPDIR, else
    // /tmp), then `fallback`. No file is made before the first copy.
    explicit KeptCopies(std::filesystem::path fallback);

    // Keeps `bytes` where they can be written; the system's description of
    // the last failure when nowhere can. A place that failed once is not
    // tried again.
    Result<Place> keep(std::string_view bytes);

    // The bytes kept at `place`.
    Result<std::string> read(const Place& place) const;

private:
    std::vector<std::filesystem::path> directories_;
    std::size_t next_directory_ = 0;
    std::vector<UnnamedFile> files_;
    bool last_file_usable_ = false;
    std::string last_error_;
};

}  // namespace vorlane

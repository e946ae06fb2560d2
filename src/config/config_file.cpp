/*
 * Reads a configuration file through read_regular_file, capped at kMaxConfigFileBytes, and turns
 * each kind of failure into a ConfigFileError; only a failed system call keeps its errno.
 */
#include "config/config_file.h"

#include "util/file_io.h"

namespace vorlane {

Result<std::string, ConfigFileError> read_config_file(const std::filesystem::path& path) {
    using R = Result<std::string, ConfigFileError>;
    auto read = read_regular_file(path, kMaxConfigFileBytes);
    if (read) return R::ok(std::move(read->bytes));
    const RegularFileError& error = read.error();
    switch (error.kind) {
        case RegularFileError::Kind::System: return R::err(ConfigFileError{error.os_error, error.message});
        // A directory is one more thing that is not a regular file.
        case RegularFileError::Kind::Directory: return R::err(ConfigFileError{0, "not a regular file"});
        // A special file or one over the cap falls through to the end, keeping the reader's own
        // message with errno 0.
        case RegularFileError::Kind::NotRegular:
        case RegularFileError::Kind::TooLarge: break;
    }
    return R::err(ConfigFileError{0, error.message});
}

}  // namespace vorlane

#include "config/config_file.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace vorlane {

namespace {

using R = Result<std::string, ConfigFileError>;

R system_error(int error) { return R::err(ConfigFileError{error, std::strerror(error)}); }
R not_regular() { return R::err(ConfigFileError{0, "not a regular file"}); }
R too_large() { return R::err(ConfigFileError{0, fmt::format("larger than {} bytes", kMaxConfigFileBytes)}); }

// Closes the descriptor when it goes out of scope.
struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
};

}  // namespace

R read_config_file(const std::filesystem::path& path) {
    // Looked at before opening: opening some devices has effects of its own.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return system_error(errno);
    if (!S_ISREG(info.st_mode)) return not_regular();
    if (static_cast<std::uintmax_t>(info.st_size) > kMaxConfigFileBytes) return too_large();

    // The name may have been replaced since: O_NONBLOCK keeps a pipe from
    // blocking the open, and the opened file is checked again.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return system_error(errno);
    FdCloser closer{fd};
    if (::fstat(fd, &info) != 0) return system_error(errno);
    if (!S_ISREG(info.st_mode)) return not_regular();

    // A file that grows while it is read is cut off one byte past the bound.
    std::string contents;
    contents.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    while (contents.size() <= kMaxConfigFileBytes) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return system_error(errno);
        }
        if (n == 0) return R::ok(std::move(contents));
        contents.append(buffer, static_cast<std::size_t>(n));
    }
    return too_large();
}

}  // namespace vorlane

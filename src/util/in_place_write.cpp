#include "util/in_place_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/file_io.h"
#include "util/unique_fd.h"

namespace vorlane {

Result<std::monostate, InPlaceWriteError> write_in_place(const std::filesystem::path& path, std::uint64_t device,
                                                         std::uint64_t inode, std::string_view bytes,
                                                         std::optional<timespec> modified) {
    using R = Result<std::monostate, InPlaceWriteError>;
    const auto failed = [](int error) { return R::err(InPlaceWriteError{false, std::strerror(error)}); };
    const auto replaced = [] { return R::err(InPlaceWriteError{true, "replaced"}); };

    // No O_CREAT, no O_TRUNC: the file that is there, or nothing. O_NOFOLLOW
    // keeps a link put in its place from leading elsewhere; O_NONBLOCK keeps
    // a pipe put there from blocking the open.
    const UniqueFd file(::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    const int fd = file.get();
    if (fd < 0) {
        const int error = errno;
        return error == ENOENT || error == ENOTDIR || error == ELOOP || error == ENXIO ? replaced() : failed(error);
    }

    struct stat info {};
    if (::fstat(fd, &info) != 0) return failed(errno);
    if (!S_ISREG(info.st_mode) || !is_same_file(info, device, inode)) return replaced();
    // Written first, cut after: a file longer than `bytes` keeps its blocks
    // while it is written over, so a full disk stops the least of the work.
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + written, bytes.size() - written, static_cast<off_t>(written));
        if (n < 0) {
            if (errno == EINTR) continue;
            return failed(errno);
        }
        written += static_cast<std::size_t>(n);
    }
    if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) return failed(errno);
    if (modified) {
        // Only the file's owner (or root) may set a time of their choosing:
        // for anyone else the time of this write stays, and that is no failure.
        const timespec times[2] = {{0, UTIME_OMIT}, *modified};
        ::futimens(fd, times);
    }
    if (::fsync(fd) != 0) return failed(errno);
    return R::ok({});
}

}  // namespace vorlane

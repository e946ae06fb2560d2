#include "util/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace vorlane {

namespace {

std::string os_error(int error_number) { return std::strerror(error_number); }

}  // namespace

Result<std::string> read_file(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Result<std::string>::err(os_error(errno));
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        return Result<std::string>::err(os_error(EISDIR));
    }
    std::string contents;
    if (info.st_size > 0) contents.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            int saved = errno;
            ::close(fd);
            return Result<std::string>::err(os_error(saved));
        }
        if (n == 0) break;
        contents.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return Result<std::string>::ok(std::move(contents));
}

Result<std::monostate> write_file_atomic(const std::filesystem::path& path, std::string_view contents) {
    using R = Result<std::monostate>;
    std::error_code ec;
    std::filesystem::path target = path;
    if (std::filesystem::is_symlink(path, ec)) {
        target = std::filesystem::canonical(path, ec);
        if (ec) return R::err(ec.message());
    }
    struct stat info {};
    mode_t mode = 0644;
    if (::stat(target.c_str(), &info) == 0) {
        mode = info.st_mode & 07777;
        // Renaming over a file needs only a writable directory; a file its
        // owner made read-only must not be replaced behind their back (root
        // included, for whom access() always says yes).
        if ((mode & S_IWUSR) == 0 || ::access(target.c_str(), W_OK) != 0) return R::err(os_error(EACCES));
    }

    std::string temp_template = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> temp_name(temp_template.begin(), temp_template.end());
    temp_name.push_back('\0');
    int fd = ::mkstemp(temp_name.data());
    if (fd < 0) return R::err(os_error(errno));
    auto fail = [&](int error_number) {
        ::close(fd);
        ::unlink(temp_name.data());
        return R::err(os_error(error_number));
    };
    std::size_t written = 0;
    while (written < contents.size()) {
        ssize_t n = ::write(fd, contents.data() + written, contents.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fchmod(fd, mode) != 0) return fail(errno);
    if (::fsync(fd) != 0) return fail(errno);
    if (::close(fd) != 0) {
        int saved = errno;
        ::unlink(temp_name.data());
        return R::err(os_error(saved));
    }
    if (::rename(temp_name.data(), target.c_str()) != 0) {
        int saved = errno;
        ::unlink(temp_name.data());
        return R::err(os_error(saved));
    }
    return R::ok({});
}

}  // namespace vorlane

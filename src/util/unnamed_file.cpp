/*
 * Keeps appended blocks in a file that has no name: create makes it (O_TMPFILE, or else a named
 * file that is unlinked at once), append writes each block at end_ and returns its Span, and read
 * fetches a Span back. Both use positioned I/O, so the file position is never used. The object
 * alone owns and closes the descriptor.
 */
#include "util/unnamed_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace vorlane {

Result<UnnamedFile> UnnamedFile::create(const std::filesystem::path& directory) {
    using R = Result<UnnamedFile>;
    int fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return R::ok(UnnamedFile(fd));
    // Only a file system without unnamed files is worth a second way.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return R::err(std::strerror(errno));
    std::string name = (directory / ".vorlane-kept-XXXXXX").native();
    // mkostemp replaces the six X in name with a unique suffix and creates the file exclusively.
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return R::err(std::strerror(errno));
    if (::unlink(name.c_str()) != 0) {
        // errno is saved first because close may overwrite it.
        const int error = errno;
        ::close(fd);
        return R::err(std::strerror(error));
    }
    return R::ok(UnnamedFile(fd));
}

UnnamedFile::UnnamedFile(UnnamedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), end_(std::exchange(other.end_, 0)) {}

UnnamedFile& UnnamedFile::operator=(UnnamedFile&& other) noexcept {
    // Without this test a self-move would close the descriptor it then keeps.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        end_ = std::exchange(other.end_, 0);
    }
    return *this;
}

UnnamedFile::~UnnamedFile() {
    if (fd_ >= 0) ::close(fd_);
}

Result<UnnamedFile::Span> UnnamedFile::append(std::string_view bytes) {
    using R = Result<Span>;
    // The span is fixed before writing: on an empty file, appending "abc" then "de" gives {0,3}
    // and then {3,2}.
    const Span span{end_, bytes.size()};
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n =
            ::pwrite(fd_, bytes.data() + written, bytes.size() - written, static_cast<off_t>(span.offset + written));
        if (n < 0) {
            if (errno == EINTR) continue;
            return R::err(std::strerror(errno));
        }
        written += static_cast<std::size_t>(n);
    }
    // end_ moves only after every byte is written, so after a failure the next append starts at
    // the same offset.
    end_ += bytes.size();
    return R::ok(span);
}

Result<std::string> UnnamedFile::read(Span span) const {
    using R = Result<std::string>;
    std::string bytes(static_cast<std::size_t>(span.size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(span.offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return R::err(std::strerror(errno));
        }
        // pread returning 0 means the file ends before the span does.
        if (n == 0) return R::err("the kept bytes end early");
        done += static_cast<std::size_t>(n);
    }
    return R::ok(std::move(bytes));
}

}  // namespace vorlane

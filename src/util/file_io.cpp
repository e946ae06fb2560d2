#include "util/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "util/unique_fd.h"

namespace vorlane {

namespace {

// What a read of the whole file may reserve.
std::size_t reserve_for(const struct stat& info) {
    return info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
}

std::string os_error(int error_number) { return std::strerror(error_number); }

constexpr std::string_view kNotRegular = "not a regular file";
constexpr std::string_view kReplaced = "the path no longer names the file that was read";

// The link part of an identity: none when `path` itself is not a symbolic link.
Result<std::optional<FileIdentity::Link>> link_of(const std::filesystem::path& path) {
    using R = Result<std::optional<FileIdentity::Link>>;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return R::err(os_error(errno));
    if (!S_ISLNK(info.st_mode)) return R::ok(std::nullopt);
    std::error_code error;
    std::filesystem::path target = std::filesystem::canonical(path, error);
    if (error) return R::err(error.message());
    return R::ok(FileIdentity::Link{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                                    std::move(target)});
}

Result<FileIdentity> identity_of(const std::filesystem::path& path, const struct stat& file) {
    auto link = link_of(path);
    if (!link) return Result<FileIdentity>::err(link.error());
    return Result<FileIdentity>::ok(FileIdentity{static_cast<std::uint64_t>(file.st_dev),
                                                 static_cast<std::uint64_t>(file.st_ino), std::move(*link)});
}

enum class Naming { AsRead, Replaced, Failed };

// Whether `path` still names the file of `as_read`, whose entry is `name` in
// the directory `directory`; `info` receives that entry's status. The entry is
// looked at without following it: only the regular file itself will do.
Naming names_file_as_read(const std::filesystem::path& path, int directory, const std::string& name,
                          const FileIdentity& as_read, struct stat& info, int& error_number) {
    if (as_read.link) {
        struct stat link {};
        if (::lstat(path.c_str(), &link) != 0) {
            if (errno != ENOENT && errno != ENOTDIR) return error_number = errno, Naming::Failed;
            return Naming::Replaced;
        }
        if (!S_ISLNK(link.st_mode) || !is_same_file(link, as_read.link->device, as_read.link->inode)) {
            return Naming::Replaced;
        }
        std::error_code error;
        if (std::filesystem::canonical(path, error) != as_read.link->target || error) return Naming::Replaced;
    }
    if (::fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) return error_number = errno, Naming::Failed;
        return Naming::Replaced;
    }
    if (!S_ISREG(info.st_mode) || !is_same_file(info, as_read.device, as_read.inode)) return Naming::Replaced;
    return Naming::AsRead;
}

// A name for a temporary file beside `name` that is unlikely to exist; the
// caller creates it exclusively and asks again for the next attempt.
std::string temporary_name(const std::string& name, unsigned attempt) {
    std::uint64_t seed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                         (static_cast<std::uint64_t>(::getpid()) << 32) ^ attempt;
    // splitmix64: spreads nearby seeds over the whole range.
    seed += 0x9E3779B97F4A7C15ULL;
    seed = (seed ^ (seed >> 30)) * 0xBF58476D1CE4E5B9ULL;
    seed = (seed ^ (seed >> 27)) * 0x94D049BB133111EBULL;
    seed ^= seed >> 31;
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string temp = "." + name + ".";
    for (int i = 0; i < 6; ++i) {
        temp += kAlphabet[seed % (sizeof kAlphabet - 1)];
        seed /= sizeof kAlphabet - 1;
    }
    return temp;
}

}  // namespace

bool names_nothing(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) return false;
    return errno == ENOENT || errno == ENOTDIR;
}

Result<std::string> read_file(const std::filesystem::path& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return Result<std::string>::err(os_error(errno));
    struct stat info {};
    if (::fstat(fd.get(), &info) == 0 && S_ISDIR(info.st_mode)) return Result<std::string>::err(os_error(EISDIR));
    Result<std::string, int> bytes = read_to_end(fd.get(), reserve_for(info));
    if (!bytes) return Result<std::string>::err(os_error(bytes.error()));
    return Result<std::string>::ok(std::move(*bytes));
}

Result<FileRead, RegularFileError> read_regular_file(const std::filesystem::path& path,
                                                     std::optional<std::size_t> max_bytes) {
    using R = Result<FileRead, RegularFileError>;
    using Kind = RegularFileError::Kind;
    const auto system_error = [](int error) { return R::err(RegularFileError{Kind::System, error, os_error(error)}); };
    // Refuses what is not a regular file, or too large, by its status.
    const auto refusal = [&](const struct stat& info) -> std::optional<RegularFileError> {
        if (S_ISDIR(info.st_mode)) return RegularFileError{Kind::Directory, EISDIR, os_error(EISDIR)};
        if (!S_ISREG(info.st_mode)) return RegularFileError{Kind::NotRegular, 0, std::string(kNotRegular)};
        if (max_bytes && static_cast<std::uintmax_t>(info.st_size) > *max_bytes) {
            return RegularFileError{Kind::TooLarge, 0, fmt::format("larger than {} bytes", *max_bytes)};
        }
        return std::nullopt;
    };

    // Looked at before opening: opening some devices has effects of its own.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return system_error(errno);
    if (auto refused = refusal(info)) return R::err(std::move(*refused));

    // The name may have been replaced since: O_NONBLOCK keeps a pipe from
    // blocking the open, and the opened file is checked again.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) return system_error(errno);
    if (::fstat(fd.get(), &info) != 0) return system_error(errno);
    if (auto refused = refusal(info)) return R::err(std::move(*refused));

    Result<std::string, int> bytes = read_to_end(fd.get(), reserve_for(info), max_bytes);
    if (!bytes) return system_error(bytes.error());
    if (max_bytes && bytes->size() > *max_bytes) {
        return R::err(RegularFileError{Kind::TooLarge, 0, fmt::format("larger than {} bytes", *max_bytes)});
    }
    Result<FileIdentity> identity = identity_of(path, info);
    if (!identity) return R::err(RegularFileError{Kind::System, 0, identity.error()});
    return R::ok(FileRead{std::move(*bytes), std::move(*identity)});
}

Result<FileRead> read_file_with_identity(const std::filesystem::path& path) {
    auto read = read_regular_file(path);
    if (!read) return Result<FileRead>::err(read.error().message);
    return Result<FileRead>::ok(std::move(*read));
}

Result<FileIdentity> identify_file(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return Result<FileIdentity>::err(os_error(errno));
    if (S_ISDIR(info.st_mode)) return Result<FileIdentity>::err(os_error(EISDIR));
    if (!S_ISREG(info.st_mode)) return Result<FileIdentity>::err(std::string(kNotRegular));
    return identity_of(path, info);
}

Result<std::monostate, WriteError> write_file_atomic(const std::filesystem::path& path, std::string_view contents,
                                                     const FileIdentity& as_read) {
    using R = Result<std::monostate, WriteError>;
    auto failed = [](int error_number) { return R::err(WriteError{false, os_error(error_number)}); };
    auto replaced = [] { return R::err(WriteError{true, std::string(kReplaced)}); };

    // The directory is opened once: the checks, the temporary file and the
    // rename all act on the same directory, whatever its path names meanwhile.
    const std::filesystem::path& target = as_read.link ? as_read.link->target : path;
    const std::string name = target.filename().native();
    if (name.empty() || name == "." || name == "..") return failed(EISDIR);
    const std::filesystem::path parent = target.parent_path();
    UniqueFd directory(::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() < 0) return errno == ENOENT || errno == ENOTDIR ? replaced() : failed(errno);

    struct stat info {};
    int error_number = 0;
    switch (names_file_as_read(path, directory.get(), name, as_read, info, error_number)) {
        case Naming::AsRead: break;
        case Naming::Replaced: return replaced();
        case Naming::Failed: return failed(error_number);
    }
    const mode_t mode = info.st_mode & 07777;
    // Renaming over a file needs only a writable directory; a file its owner
    // made read-only must not be replaced behind their back (root included,
    // for whom access() always says yes).
    if ((mode & S_IWUSR) == 0 || ::faccessat(directory.get(), name.c_str(), W_OK, 0) != 0) return failed(EACCES);

    std::string temp_name;
    int temp_fd = -1;
    for (unsigned attempt = 0; temp_fd < 0 && attempt < 100; ++attempt) {
        temp_name = temporary_name(name, attempt);
        temp_fd = ::openat(directory.get(), temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (temp_fd < 0 && errno != EEXIST) return failed(errno);
    }
    if (temp_fd < 0) return failed(EEXIST);
    UniqueFd temp(temp_fd);
    auto fail = [&](int number) {
        temp.close();
        ::unlinkat(directory.get(), temp_name.c_str(), 0);
        return failed(number);
    };

    std::size_t written = 0;
    while (written < contents.size()) {
        ssize_t n = ::write(temp.get(), contents.data() + written, contents.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        written += static_cast<std::size_t>(n);
    }
    struct stat made {};
    if (::fstat(temp.get(), &made) != 0) return fail(errno);
    if ((made.st_uid != info.st_uid || made.st_gid != info.st_gid) &&
        ::fchown(temp.get(), info.st_uid, info.st_gid) != 0) {
        // The running user's own file whose group that user cannot give (one
        // the user is no member of) takes the user's group; a file of another
        // user is not taken over.
        if (errno != EPERM || made.st_uid != info.st_uid) return fail(errno);
    }
    // After the owner: a change of owner clears the set-user-ID bits.
    if (::fchmod(temp.get(), mode) != 0) return fail(errno);
    if (::fsync(temp.get()) != 0) return fail(errno);
    if (int closed = temp.close(); closed != 0) return fail(closed);

    // Checked again last: writing a large file leaves time for the path to change.
    switch (names_file_as_read(path, directory.get(), name, as_read, info, error_number)) {
        case Naming::AsRead: break;
        case Naming::Replaced: ::unlinkat(directory.get(), temp_name.c_str(), 0); return replaced();
        case Naming::Failed: return fail(error_number);
    }
    if (::renameat(directory.get(), temp_name.c_str(), directory.get(), name.c_str()) != 0) return fail(errno);
    return R::ok({});
}

Result<std::monostate> write_file_atomic(const std::filesystem::path& path, std::string_view contents) {
    using R = Result<std::monostate>;
    Result<FileIdentity> identity = identify_file(path);
    if (!identity) return R::err(identity.error());
    auto written = write_file_atomic(path, contents, *identity);
    if (!written) return R::err(written.error().message);
    return R::ok({});
}

Result<std::string, int> read_to_end(int fd, std::size_t size_hint, std::optional<std::size_t> max_bytes) {
    std::string contents;
    contents.reserve(size_hint);
    char buffer[65536];
    while (!max_bytes || contents.size() <= *max_bytes) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Result<std::string, int>::err(errno);
        }
        if (n == 0) break;
        contents.append(buffer, static_cast<std::size_t>(n));
    }
    return Result<std::string, int>::ok(std::move(contents));
}

bool is_same_file(const struct stat& info, std::uint64_t device, std::uint64_t inode) {
    return static_cast<std::uint64_t>(info.st_dev) == device && static_cast<std::uint64_t>(info.st_ino) == inode;
}

}  // namespace vorlane

#include "config/pybabel_repair.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "util/file_io.h"
#include "util/in_place_write.h"
#include "util/mo_file.h"
#include "util/unicode.h"
#include "util/unique_fd.h"
#include "util/utf8.h"

namespace vorlane {

namespace {

// Python's str.isspace(), which str.split() splits at: the White_Space
// characters and the four information separators.
bool python_space(char32_t c) { return is_unicode_white_space(c) || (c >= 0x1c && c <= 0x1f); }

// The file's status, links followed; none when it has none.
std::optional<struct stat> status_of(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return info;
}

bool entry_exists(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// The file the tool would write through `path`: the path itself, or where a
// symbolic link leads (none for a link that leads nowhere: the tool would make
// that file, which is left alone here).
std::optional<std::filesystem::path> written_through(const std::filesystem::path& path) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
    std::error_code error;
    std::filesystem::path target = std::filesystem::canonical(path, error);
    if (error) return std::nullopt;
    return target;
}

// What a path names now, looked at without following it: nothing, something
// other than a regular file, or a regular file read whole through one
// descriptor (its status from that descriptor).
struct Look {
    enum class Kind { Nothing, Other, File } kind = Kind::Nothing;
    struct stat info {};
    std::optional<timespec> born;  // where the file system tells
    std::optional<std::string> bytes;  // none when it cannot be read
    std::string read_error;
};

Look look_at(const std::filesystem::path& path) {
    Look look;
    if (::lstat(path.c_str(), &look.info) != 0) {
        look.kind = errno == ENOENT || errno == ENOTDIR ? Look::Kind::Nothing : Look::Kind::Other;
        return look;
    }
    look.kind = S_ISREG(look.info.st_mode) ? Look::Kind::File : Look::Kind::Other;
    if (look.kind != Look::Kind::File) return look;
    const UniqueFd file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    const int fd = file.get();
    if (fd < 0) {
        look.read_error = std::strerror(errno);
        return look;
    }
    if (::fstat(fd, &look.info) != 0 || !S_ISREG(look.info.st_mode)) {
        look.kind = Look::Kind::Other;  // replaced in between
        return look;
    }
    struct statx extended {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &extended) == 0 && (extended.stx_mask & STATX_BTIME) != 0) {
        look.born = timespec{extended.stx_btime.tv_sec, extended.stx_btime.tv_nsec};
    }
    Result<std::string, int> bytes = read_to_end(fd, static_cast<std::size_t>(std::max<off_t>(look.info.st_size, 0)));
    if (!bytes) {
        look.read_error = std::strerror(bytes.error());
        return look;
    }
    look.bytes = std::move(bytes).value();
    return look;
}

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// No earlier than the second before `start`: file systems that keep coarse
// times (two seconds on FAT) round a time down.
bool not_before_run(const timespec& time, const timespec& start) { return time.tv_sec >= start.tv_sec - 1; }

// Whether the file `look` found, at a path that named nothing before the run,
// is one the tool made in the run: nothing in its status says otherwise.
bool made_by_the_run(const Look& look, const timespec& start) {
    return look.info.st_nlink == 1 && look.info.st_uid == ::geteuid() && not_before_run(look.info.st_mtim, start) &&
           (!look.born || not_before_run(*look.born, start));
}

// Removes the file at `path` while it is still the file `info` describes.
Result<std::monostate> remove_if_still(const std::filesystem::path& path, const struct stat& info) {
    using R = Result<std::monostate>;
    const std::filesystem::path parent = path.parent_path();
    const UniqueFd directory_fd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const int directory = directory_fd.get();
    if (directory < 0) return R::err(std::strerror(errno));
    const std::string name = path.filename().native();
    struct stat now {};
    if (::fstatat(directory, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != info.st_dev ||
        now.st_ino != info.st_ino) {
        return R::ok({});  // no longer that file: not the tool's to remove
    }
    if (::unlinkat(directory, name.c_str(), 0) != 0) return R::err(std::strerror(errno));
    return R::ok({});
}

void sort_by_path(std::vector<PybabelMoFileNote>& notes) {
    std::sort(notes.begin(), notes.end(),
              [](const PybabelMoFileNote& a, const PybabelMoFileNote& b) { return a.path < b.path; });
}

}  // namespace

std::vector<std::filesystem::path> pybabel_catalog_paths(const std::filesystem::path& locale_dir,
                                                         std::string_view domain,
                                                         const std::optional<std::string>& locale) {
    const std::string file_name = std::string(domain) + ".po";
    if (locale) return {locale_dir / *locale / "LC_MESSAGES" / file_name};
    std::vector<std::filesystem::path> catalogs;
    std::error_code error;
    for (std::filesystem::directory_iterator it(locale_dir, error), end; !error && it != end; it.increment(error)) {
        std::filesystem::path catalog = it->path() / "LC_MESSAGES" / file_name;
        if (status_of(catalog)) catalogs.push_back(std::move(catalog));
    }
    return catalogs;
}

std::vector<std::string> pybabel_compile_domains(const std::optional<std::string>& domain) {
    if (!domain) return {"messages"};
    std::vector<std::string> domains;
    std::string current;
    bool in_word = false;
    std::size_t offset = 0;
    while (offset < domain->size()) {
        const DecodedChar c = decode_utf8_at(*domain, offset);
        if (c.valid && python_space(c.code_point)) {
            if (in_word) domains.push_back(std::move(current));
            current.clear();
            in_word = false;
        } else {
            current.append(*domain, offset, c.byte_length);
            in_word = true;
        }
        offset += c.byte_length;
    }
    if (in_word) domains.push_back(std::move(current));
    return domains;
}

PybabelRepair PybabelRepair::before_run(PybabelCommand command, const std::filesystem::path& locale_dir,
                                        const std::optional<std::string>& domain,
                                        const std::optional<std::string>& locale) {
    PybabelRepair repair(locale_dir);
    if (command == PybabelCommand::Update) {
        const std::string name = domain.value_or("messages");
        for (const std::filesystem::path& catalog : pybabel_catalog_paths(locale_dir, name, locale)) {
            std::filesystem::path temporary = catalog.parent_path() / ("tmp" + name + ".po");
            const bool existed = entry_exists(temporary);
            repair.temporaries_.push_back(TemporaryBefore{std::move(temporary), existed});
        }
    } else if (command == PybabelCommand::Compile) {
        for (const std::string& name : pybabel_compile_domains(domain)) {
            for (const std::filesystem::path& catalog : pybabel_catalog_paths(locale_dir, name, locale)) {
                std::optional<std::filesystem::path> path = written_through(catalog.parent_path() / (name + ".mo"));
                if (!path) continue;
                MoBefore before;
                before.path = std::move(*path);
                const Look look = look_at(before.path);
                // Not a regular file: the tool cannot write it either.
                if (look.kind == Look::Kind::Other) continue;
                if (look.kind == Look::Kind::File) {
                    before.existed = true;
                    before.device = look.info.st_dev;
                    before.inode = look.info.st_ino;
                    before.size = look.info.st_size;
                    before.changed = look.info.st_ctim;
                    before.modified = look.info.st_mtim;
                    std::string error = look.read_error;
                    if (look.bytes) {
                        Result<KeptCopies::Place> place = repair.copies_.keep(*look.bytes);
                        if (place) {
                            before.copy = *place;
                        } else {
                            error = place.error();
                        }
                    }
                    // One the tool cannot open for writing it cannot empty either.
                    if (!before.copy && ::faccessat(AT_FDCWD, before.path.c_str(), W_OK, AT_EACCESS) == 0) {
                        repair.uncopied_.push_back(PybabelMoFileNote{before.path, std::move(error)});
                    }
                }
                repair.mo_files_.push_back(std::move(before));
            }
        }
    }
    sort_by_path(repair.uncopied_);
    ::clock_gettime(CLOCK_REALTIME, &repair.run_start_);
    return repair;
}

std::vector<PybabelMoFileNote> PybabelRepair::after_unfinished_run() const {
    for (const TemporaryBefore& temporary : temporaries_) {
        struct stat info {};
        // Only the regular file the tool makes; whatever else has the name is not ours.
        if (!temporary.existed && ::lstat(temporary.path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            ::unlink(temporary.path.c_str());
        }
    }
    std::vector<PybabelMoFileNote> left;
    for (const MoBefore& before : mo_files_) {
        const Look now = look_at(before.path);
        // Gone, or not a file: nothing the tool left.
        if (now.kind != Look::Kind::File) continue;
        const bool same = before.existed && is_same_file(now.info, before.device, before.inode);
        const bool same_status = same && now.info.st_size == before.size && same_time(now.info.st_ctim, before.changed);
        if (!now.bytes) {
            // Cannot be judged: named when it is the file the tool may have written.
            if (same && !same_status) {
                left.push_back(PybabelMoFileNote{
                    before.path, "it cannot be read to tell whether pybabel finished it (" + now.read_error + ")"});
            }
            continue;
        }
        const bool complete = mo_file_complete(*now.bytes);

        if (same) {
            std::optional<std::string> old;
            if (before.copy) {
                if (Result<std::string> kept = copies_.read(*before.copy)) old = std::move(kept).value();
            }
            // Untouched (or written again the same): its bytes tell, or
            // without a copy its status, which the tool's writing changes.
            if (old && *old == *now.bytes) continue;
            if (!old && same_status) continue;
            if (complete) continue;  // finished by the tool
            if (!old) {
                left.push_back(PybabelMoFileNote{before.path, "pybabel did not finish it, and no copy of it was kept"});
                continue;
            }
            Result<std::monostate, InPlaceWriteError> written =
                write_in_place(before.path, before.device, before.inode, *old, before.modified);
            if (!written && !written.error().replaced) {
                left.push_back(PybabelMoFileNote{before.path,
                                                 "pybabel did not finish it, and its copy could not be written back (" +
                                                     written.error().message + ")"});
            }
            continue;
        }

        // Not the file that was there: what the tool made, or another
        // program's. Whole, or no MO file at all, it is not cut off.
        if (complete || !mo_file_prefix(*now.bytes)) continue;
        if (before.existed) {
            left.push_back(PybabelMoFileNote{before.path, "it was replaced while pybabel ran, and is left as it is"});
        } else if (!made_by_the_run(now, run_start_)) {
            left.push_back(PybabelMoFileNote{
                before.path, "it appeared while pybabel ran but is not known to be pybabel's, and is left as it is"});
        } else if (Result<std::monostate> removed = remove_if_still(before.path, now.info); !removed) {
            left.push_back(PybabelMoFileNote{
                before.path, "pybabel did not finish it, and it could not be removed (" + removed.error() + ")"});
        }
    }
    sort_by_path(left);
    return left;
}

}  // namespace vorlane

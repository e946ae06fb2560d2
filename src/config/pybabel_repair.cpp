#include "config/pybabel_repair.h"

#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include "util/file_io.h"
#include "util/mo_file.h"
#include "util/unicode.h"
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

// Somewhere to keep the copies: the temporary directory, else the locale
// directory (where the tool writes anyway).
std::optional<UnnamedFile> file_for_copies(const std::filesystem::path& locale_dir) {
    std::error_code error;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    if (!error) {
        if (Result<UnnamedFile> file = UnnamedFile::create(temp)) return std::move(file).value();
    }
    if (Result<UnnamedFile> file = UnnamedFile::create(locale_dir)) return std::move(file).value();
    return std::nullopt;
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
    PybabelRepair repair;
    bool looked_for_copies = false;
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
                if (entry_exists(before.path)) {
                    // Not a regular file: the tool cannot write it either.
                    const std::optional<struct stat> info = status_of(before.path);
                    if (!info || !S_ISREG(info->st_mode)) continue;
                    before.existed = true;
                    before.device = info->st_dev;
                    before.inode = info->st_ino;
                    before.size = info->st_size;
                    before.changed_seconds = info->st_ctim.tv_sec;
                    before.changed_nanoseconds = info->st_ctim.tv_nsec;
                    if (!looked_for_copies) repair.copies_ = file_for_copies(locale_dir);
                    looked_for_copies = true;
                    Result<FileRead, RegularFileError> read = read_regular_file(before.path);
                    if (repair.copies_ && read) {
                        if (Result<UnnamedFile::Span> span = repair.copies_->append(read->bytes)) before.copy = *span;
                    }
                }
                repair.mo_files_.push_back(std::move(before));
            }
        }
    }
    return repair;
}

void PybabelRepair::after_unfinished_run() const {
    for (const TemporaryBefore& temporary : temporaries_) {
        struct stat info {};
        // Only the regular file the tool makes; whatever else has the name is not ours.
        if (!temporary.existed && ::lstat(temporary.path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            ::unlink(temporary.path.c_str());
        }
    }
    for (const MoBefore& before : mo_files_) {
        const std::optional<struct stat> info = status_of(before.path);
        if (!info || !S_ISREG(info->st_mode)) continue;
        Result<FileRead, RegularFileError> now = read_regular_file(before.path);
        if (!now) continue;
        std::optional<std::string> old;
        if (before.copy && copies_) {
            if (Result<std::string> kept = copies_->read(*before.copy)) old = std::move(kept).value();
        }
        // Untouched (or written again the same): its bytes tell, or without a
        // copy its status, which the tool's writing changes.
        if (old && *old == now->bytes) continue;
        const bool same_status = static_cast<std::uint64_t>(info->st_dev) == before.device &&
                                 static_cast<std::uint64_t>(info->st_ino) == before.inode &&
                                 info->st_size == before.size && info->st_ctim.tv_sec == before.changed_seconds &&
                                 info->st_ctim.tv_nsec == before.changed_nanoseconds;
        if (!old && before.existed && same_status) continue;
        if (mo_file_complete(now->bytes)) continue;  // finished by the tool
        // Cut off: back as it was, else gone (a cut-off MO file is worse than none).
        if (old && write_file_atomic(before.path, *old, now->identity)) continue;
        ::unlink(before.path.c_str());
    }
}

}  // namespace vorlane

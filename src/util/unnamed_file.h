#pragma once
// A file without a name: what is kept in it is gone when the last descriptor
// closes, that is when this object goes or the process ends, however it ends
// (SIGKILL included). Nothing is left behind for anyone to clean up.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.h"

namespace vorlane {

class UnnamedFile {
public:
    // Where bytes appended to the file lie.
    struct Span {
        std::uint64_t offset = 0;
        std::uint64_t size = 0;
    };

    // A new, empty file in `directory`, open for reading and writing and
    // close-on-exec (no child gets it). Made without a name where the file
    // system allows it (O_TMPFILE), else made under a hidden name and
    // unlinked at once. The error is the system's description.
    static Result<UnnamedFile> create(const std::filesystem::path& directory);

    UnnamedFile(UnnamedFile&& other) noexcept;
    UnnamedFile& operator=(UnnamedFile&& other) noexcept;
    UnnamedFile(const UnnamedFile&) = delete;
    UnnamedFile& operator=(const UnnamedFile&) = delete;
    ~UnnamedFile();

    // Writes `bytes` after everything appended so far; where they lie.
    Result<Span> append(std::string_view bytes);
    // The bytes appended at `span`.
    Result<std::string> read(Span span) const;

private:
    explicit UnnamedFile(int fd) : fd_(fd) {}
    int fd_ = -1;
    std::uint64_t end_ = 0;
};

}  // namespace vorlane

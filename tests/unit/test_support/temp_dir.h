/*
 * Makes a uniquely named directory under the system temporary directory, which honours TMPDIR. It
 * holds nothing but the path: write and mkdir create entries below it, and the destructor removes
 * the whole tree. Copying is deleted, so each directory is removed once.
 */
#pragma once
// A temporary directory for one test, removed with everything in it at the end.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace vorlane {

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vorlane-test-XXXXXX").string();
        // mkdtemp fills in the six X characters in place, which is why it needs the writable
        // buffer of a std::string.
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        // Giving the owner all rights on the top directory first lets removal work after a test
        // has narrowed them. Errors go into `ec`, so the destructor never throws.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Writes `contents` to `relative` below the directory, creating parents.
    std::filesystem::path write(const std::filesystem::path& relative, std::string_view contents) const {
        std::filesystem::path full = path_ / relative;
        // Creating missing parents lets a test write "a/b/c.po" in one call.
        std::filesystem::create_directories(full.parent_path());
        std::ofstream out(full, std::ios::binary);
        out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
        return full;
    }

    std::filesystem::path mkdir(const std::filesystem::path& relative) const {
        std::filesystem::create_directories(path_ / relative);
        return path_ / relative;
    }

private:
    std::filesystem::path path_;
};

}  // namespace vorlane

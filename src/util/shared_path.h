#pragma once
// A file path shared by every record read from one file. Copying it copies a
// reference: a catalog of 100,000 entries holds its path once instead of
// 100,000 times (each std::filesystem::path copy allocates its text and its
// list of components). The path itself never changes once made.
#include <filesystem>
#include <memory>

namespace vorlane {

class SharedPath {
public:
    SharedPath() = default;
    // A new shared copy (records of one file copy the SharedPath, not the path).
    SharedPath(std::filesystem::path path) : path_(std::make_shared<const std::filesystem::path>(std::move(path))) {}

    // Assigning a path gives this record its own new copy of it.
    SharedPath& operator=(std::filesystem::path path) { return *this = SharedPath(std::move(path)); }

    const std::filesystem::path& get() const { return path_ ? *path_ : empty_path(); }
    operator const std::filesystem::path&() const { return get(); }
    const std::filesystem::path* operator->() const { return &get(); }

    friend bool operator==(const SharedPath& a, const SharedPath& b) { return a.get() == b.get(); }
    friend bool operator==(const SharedPath& a, const std::filesystem::path& b) { return a.get() == b; }

private:
    static const std::filesystem::path& empty_path() {
        static const std::filesystem::path empty;
        return empty;
    }

    std::shared_ptr<const std::filesystem::path> path_;
};

}  // namespace vorlane

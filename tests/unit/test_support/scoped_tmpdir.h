#pragma once
// TMPDIR set to a directory for as long as a ScopedTmpdir lives (where the
// pybabel runner keeps its copy of babel.cfg and of the MO files), then
// restored, even when an assertion ends the test early.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace vorlane {

class ScopedTmpdir {
public:
    explicit ScopedTmpdir(const std::filesystem::path& directory) {
        if (const char* old = std::getenv("TMPDIR")) saved_ = old;
        ::setenv("TMPDIR", directory.c_str(), 1);
    }
    ScopedTmpdir(const ScopedTmpdir&) = delete;
    ScopedTmpdir& operator=(const ScopedTmpdir&) = delete;
    ~ScopedTmpdir() {
        if (saved_) {
            ::setenv("TMPDIR", saved_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }

private:
    std::optional<std::string> saved_;
};

}  // namespace vorlane

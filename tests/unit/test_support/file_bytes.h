#pragma once
// A file's whole contents as bytes, for tests that compare what a run left.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace vorlane {

inline std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace vorlane

// File URIs and path keys. A URI that names a path names it exactly: the
// path written back as a URI reads as the same path; an absolute path written
// as a URI reads back unchanged unless it holds a NUL (which no path can);
// a path key is the same for every spelling of the path it normalises, and
// its order agrees with its equality.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "extract/document_kind.h"
#include "fuzz_support.h"
#include "util/path_key.h"
#include "util/uri.h"

namespace {

using namespace vorlane;
using vorlane::fuzz::require;

void check_uri(const std::string& uri) {
    (void)uri_extension(uri);
    (void)is_catalog_document(uri);
    (void)is_config_document(uri);
    const auto path = uri_to_path(uri);
    if (!path) return;
    require(path->native().starts_with('/'), "a URI names an absolute path");
    require(path->native().find('\0') == std::string::npos, "a URI never names a path holding a NUL");
    const auto written = path_to_uri(*path);
    require(written.has_value(), "an absolute path has a URI");
    const auto again = uri_to_path(*written);
    require(again.has_value() && again->native() == path->native(), "the URI of a path names that path");
}

void check_path(const std::string& text) {
    const std::filesystem::path path(text);
    if (auto uri = path_to_uri(path)) {
        require(uri->starts_with("file:///"), "a path's URI is a file URI with an empty authority");
        const auto back = uri_to_path(*uri);
        if (text.find('\0') == std::string::npos) {
            require(back.has_value() && back->native() == text, "an absolute path comes back from its URI unchanged");
        }
    }
    const PathKey key(path);
    require(PathKey(key.path()) == key, "normalising a normalised path changes nothing");
    require(key.path().native().find("//") == std::string::npos, "a key has no empty component");
}

void check_pair(const std::string& a, const std::string& b) {
    const PathKey x{std::filesystem::path(a)};
    const PathKey y{std::filesystem::path(b)};
    require((x == y) == ((x <=> y) == 0), "key order agrees with key equality");
    require((x < y) == (y > x), "key order is antisymmetric");
    if (x == y) require(std::hash<PathKey>{}(x) == std::hash<PathKey>{}(y), "equal keys hash alike");
    require(path_less(a, b) == (x < y), "path_less compares keys");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string first = input.ConsumeRandomLengthString(512);
    const std::string second = input.ConsumeRemainingBytesAsString();
    check_uri(first);
    check_uri(second);
    check_path(first);
    check_path(second);
    check_pair(first, second);
    return 0;
}

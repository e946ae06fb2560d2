#pragma once
// Links from the "#:" reference comments of a catalog to the source files
// they name. Each reference is "path:line"; the path is looked up next to the
// catalog first, then under the workspace root. Reads the file system only to
// ask whether a path exists.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/byte_range.h"

namespace vorlane {

struct DocumentLinkTarget {
    ByteRange range;  // the whole "path:line" token, on its own line
    std::string target;  // the file URI of the resolved path, without the line
    friend bool operator==(const DocumentLinkTarget&, const DocumentLinkTarget&) = default;
};

// The links of every reference comment of `text`, in document order. Lines
// end at LF, CR LF or a lone CR. A reference is skipped, silently, when it
// has no ':', an empty path, a line number that is not a decimal in 1 to
// 4294967295 (a leading '+' allowed), or a path that exists under neither
// base. `catalog_dir` may be empty: the path is then tried as written.
std::vector<DocumentLinkTarget> document_links(std::string_view text, const std::filesystem::path& catalog_dir,
                                               const std::optional<std::filesystem::path>& root);

}  // namespace vorlane

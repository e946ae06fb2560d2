#pragma once
// Whether the bytes of a compiled catalog (a GNU MO file) are whole: a file
// cut off while it was written is not.
#include <string_view>

namespace vorlane {

// True when `bytes` start with an MO header (either byte order) whose tables,
// every string they point to with its terminating NUL, and the hash table
// all lie within `bytes`. A writer fills an MO file from its start and puts
// the strings after the tables, so every proper prefix of a file it writes
// (the empty one included) fails this, and the whole file passes.
bool mo_file_complete(std::string_view bytes);

// True when `bytes` could be the start of an MO file: empty, or beginning
// with the magic number (either byte order) or a part of it. A writer cut off
// at any point leaves such bytes; other text (a Git LFS pointer, a catalog)
// never is.
bool mo_file_prefix(std::string_view bytes);

}  // namespace vorlane

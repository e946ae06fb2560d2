#include "util/memory.h"

#include <cstdlib>  // defines __GLIBC__ where it applies

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vorlane {

namespace {
constexpr int kOwnMappingBytes = 256 * 1024;
}

void use_own_mappings_for_large_blocks() {
#if defined(__GLIBC__)
    // Setting the threshold at all also stops the library from raising it.
    ::mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
#endif
}

void configure_allocator_for_long_run([[maybe_unused]] unsigned arenas) {
    use_own_mappings_for_large_blocks();
#if defined(__GLIBC__)
    if (arenas > 0) ::mallopt(M_ARENA_MAX, static_cast<int>(arenas));
#endif
}

void release_free_memory() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

}  // namespace vorlane

#pragma once
// For values a command-line run holds until it ends: freeing a large
// structure piece by piece right before the process exits only costs time,
// since the system takes the whole address space back at once. Builds with a
// sanitizer (VORLANE_FREE_AT_EXIT) still free them, so that leak checks keep
// meaning something.
#include <type_traits>
#include <utility>

namespace vorlane {

template <typename T>
void leave_unfreed(T&& value) {
#if defined(VORLANE_FREE_AT_EXIT) || defined(__SANITIZE_ADDRESS__)
    std::decay_t<T> freed_here(std::forward<T>(value));
#else
    new std::decay_t<T>(std::forward<T>(value));  // never deleted: the process is about to end
#endif
}

}  // namespace vorlane

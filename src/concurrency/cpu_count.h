#pragma once
// The number every pool sizes itself by: the CPUs this thread may run on (its
// affinity mask, which `taskset`, `numactl` and container CPU sets narrow),
// not every CPU the machine has. Threads started later inherit the mask, so
// more threads than this would only take turns on the same CPUs.
#include <cstddef>

namespace vorlane {

// The CPUs in the calling thread's affinity mask, at least 1; the machine's
// hardware thread count when the mask cannot be read.
std::size_t usable_cpu_count();

}  // namespace vorlane

#pragma once
// How a batch run asks the C library to handle its memory.

namespace vorlane {

// Blocks of 256 KiB and more are mapped on their own and handed back to the
// system when freed. By default glibc raises that bound to the largest block
// freed so far, after which the large, short-lived lists of a run (per-file
// findings, diagnostics, file texts) stay in the heaps of the threads that
// freed them and add to the peak memory. No effect with other C libraries.
void map_large_blocks_separately();

}  // namespace vorlane

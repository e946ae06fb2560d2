#pragma once
// How a long-running process keeps its memory from creeping up. The C
// library's allocator keeps what a thread frees in that thread's arena for
// reuse, and after each large free it raises the size above which blocks get
// their own mapping; so the buffers of each catalog rebuild (entry lists,
// diagnostic lists, publish texts, megabytes each) come to live in the arenas
// between long-lived blocks, and the holes they leave stay resident.

namespace vorlane {

// Large blocks (256 KiB and up) always get their own mapping, handed back to
// the system when freed. For a batch run such as `check`, whose large lists
// (per-file findings, diagnostics, file texts) are short-lived: without it
// they stay in the arenas of the threads that freed them and add to the peak.
void use_own_mappings_for_large_blocks();

// For a server: large blocks (256 KiB and up) always get their own mapping,
// handed back to the system when freed, and at most `arenas` arenas are
// kept. Call before starting threads.
void configure_allocator_for_long_run(unsigned arenas);

// Returns the free pages of every arena to the system (where the C library
// can). Costs a walk over the free lists: call it after large releases only.
void release_free_memory();

}  // namespace vorlane

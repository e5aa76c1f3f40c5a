// Heap allocations made by the calling code, counted by the program's own
// malloc, calloc and realloc (they forward to the C library's allocator).
#ifndef ZURUREDU_BENCH_ALLOCATION_COUNTER_H
#define ZURUREDU_BENCH_ALLOCATION_COUNTER_H

#include <cstdint>

// Allocations of every thread since the program started.
uint64_t AllocationsSoFar();

#endif  // ZURUREDU_BENCH_ALLOCATION_COUNTER_H

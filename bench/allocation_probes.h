// Calls whose heap allocations the program counts after the timed runs.
#ifndef ZURUREDU_BENCH_ALLOCATION_PROBES_H
#define ZURUREDU_BENCH_ALLOCATION_PROBES_H

#include <cstdint>

constexpr int64_t kNoAllocationTarget = -1;

// Registers `call` under `name`; `expected` is the count the target asks for
// (kNoAllocationTarget for the peers). Called at static initialisation.
struct AllocationProbe {
    AllocationProbe(const char* name, void (*call)(), int64_t expected);
};

// Warms every probe up, then counts the allocations of many calls of each and
// prints a table of allocations per call. False when a target is missed.
bool PrintAllocationTable();

#endif  // ZURUREDU_BENCH_ALLOCATION_PROBES_H

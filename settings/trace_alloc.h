// Heap blocks of the trace facility, through a hook tests can replace to
// inject allocation failures.
#ifndef ZURUREDU_TRACE_ALLOC_H
#define ZURUREDU_TRACE_ALLOC_H

#include <cstddef>

using TraceAllocFunction = void* (*)(size_t size);

// A block of the portability layer's heap (QDMemAlloc), or null.
void* TraceAlloc(size_t size);
void TraceFree(void* block);

// Replaces the allocator (null restores QDMemAlloc); returns the previous
// one. A replacement hands out null or blocks of QDMemAlloc, which
// TraceFree frees.
TraceAllocFunction SetTraceAllocHook(TraceAllocFunction hook);

#endif  // ZURUREDU_TRACE_ALLOC_H

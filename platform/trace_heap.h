// Heap blocks of the trace facility (the sink, the dump, the settings'
// registry keys): the layer's heap through a hook tests can replace to
// inject allocation failures.
#ifndef QD_TRACE_HEAP_H
#define QD_TRACE_HEAP_H

#include <cstddef>

using TraceAllocFunction = void* (*)(size_t size);

// A block of the portability layer's heap (QDMemAlloc), or null.
void* TraceAlloc(size_t size);
void TraceFree(void* block);

// Replaces the allocator (null restores QDMemAlloc); returns the previous
// one. A replacement hands out null or blocks of QDMemAlloc, which
// TraceFree frees.
TraceAllocFunction SetTraceAllocHook(TraceAllocFunction hook);

#endif  // QD_TRACE_HEAP_H

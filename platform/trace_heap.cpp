/*
 * Routes trace allocations through a replaceable function pointer, while frees go straight to
 * QDMemFree whichever allocator is set.
 */
#include "platform/trace_heap.h"

#include "platform/qd_platform.h"

namespace {
TraceAllocFunction g_alloc = &QDMemAlloc;
}

void* TraceAlloc(size_t size) { return g_alloc(size); }

void TraceFree(void* block) { QDMemFree(block); }

TraceAllocFunction SetTraceAllocHook(TraceAllocFunction hook) {
    TraceAllocFunction previous = g_alloc;
    g_alloc = hook ? hook : &QDMemAlloc;
    return previous;
}

/*
 * Allocates through a replaceable function but always releases with std::free, so a hook's blocks
 * must suit free.
 */
#include "trace/trace_alloc.h"

#include <cstdlib>

namespace {
TraceAllocFunction g_alloc = &std::malloc;
}

void* TraceAlloc(size_t size) { return g_alloc(size); }

void TraceFree(void* block) { std::free(block); }

TraceAllocFunction SetTraceAllocHook(TraceAllocFunction hook) {
    TraceAllocFunction previous = g_alloc;
    g_alloc = hook ? hook : &std::malloc;
    return previous;
}

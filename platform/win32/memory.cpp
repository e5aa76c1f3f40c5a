// The library's heap blocks on Windows: a heap of the library's own, made on
// first use and kept for the life of the process.
#include "win32_support.h"

#include <atomic>

namespace {
std::atomic<HANDLE> g_heap{nullptr};

HANDLE LibraryHeap() {
    HANDLE heap = g_heap.load(std::memory_order_acquire);
    if (heap) return heap;
    HANDLE made = HeapCreate(0, 0, 0);
    if (!made) return nullptr;
    if (g_heap.compare_exchange_strong(heap, made, std::memory_order_acq_rel)) return made;
    HeapDestroy(made);  // another thread's heap won
    return heap;
}
}  // namespace

void* QDMemAlloc(size_t size) {
    HANDLE heap = LibraryHeap();
    return heap ? HeapAlloc(heap, 0, size) : nullptr;
}

void QDMemFree(void* block) {
    if (block) HeapFree(g_heap.load(std::memory_order_acquire), 0, block);
}

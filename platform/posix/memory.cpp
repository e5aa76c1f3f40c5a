// The library's heap blocks on Linux: the C library's heap.
#include "platform/qd_platform.h"

#include <cstdlib>

void* QDMemAlloc(size_t size) { return std::malloc(size); }

void QDMemFree(void* block) { std::free(block); }

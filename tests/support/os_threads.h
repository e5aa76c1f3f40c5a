// Thread and processor control that the sink's tests need from the system.
#ifndef ZURUREDU_TEST_OS_THREADS_H
#define ZURUREDU_TEST_OS_THREADS_H

#include <cstdint>

// Ends the calling thread at once, the way the system ends a process's other
// threads at its end: no unwinding, nothing released.
[[noreturn]] void EndCallingThreadNow();

// What the calling thread allocates from now on is not reported by the leak
// checker of a sanitized build: a thread that EndCallingThreadNow ends leaks
// what it held.
void IgnoreLeaksOfCallingThread();

// Keeps the threads the calling thread starts from now on (on Windows: the
// whole process) on the first `cores` processors until destroyed.
class PinnedToCores {
public:
    explicit PinnedToCores(int cores);
    ~PinnedToCores();
    PinnedToCores(const PinnedToCores&) = delete;
    PinnedToCores& operator=(const PinnedToCores&) = delete;

private:
    uint64_t saved_[16];
};

#endif  // ZURUREDU_TEST_OS_THREADS_H

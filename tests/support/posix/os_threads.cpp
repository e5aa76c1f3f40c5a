#include "os_threads.h"

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

static_assert(sizeof(cpu_set_t) <= sizeof(uint64_t) * 16, "the saved mask holds a cpu set");

void EndCallingThreadNow() {
    // The thread's own exit call, not the process's, and none of the C library's clean-up.
    for (;;) syscall(SYS_exit, 0);
}

void IgnoreLeaksOfCallingThread() {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_disable();  // for this thread only, until it ends
#endif
}

PinnedToCores::PinnedToCores(int cores) {
    cpu_set_t saved;
    sched_getaffinity(0, sizeof saved, &saved);
    std::memcpy(saved_, &saved, sizeof saved);
    cpu_set_t pinned;
    CPU_ZERO(&pinned);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu) {
        if (CPU_ISSET(cpu, &saved)) {
            CPU_SET(cpu, &pinned);
            ++taken;
        }
    }
    sched_setaffinity(0, sizeof pinned, &pinned);
}

PinnedToCores::~PinnedToCores() {
    cpu_set_t saved;
    std::memcpy(&saved, saved_, sizeof saved);
    sched_setaffinity(0, sizeof saved, &saved);
}

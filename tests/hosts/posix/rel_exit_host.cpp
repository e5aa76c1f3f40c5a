// Host for the exit test: 8 threads trace in an endless loop while main
// returns, so the library unloads while they are inside trace calls or
// refused by the module filter. Before
// returning, main prints per thread how many lines it had finished: those
// lines were handed to the library before the unload began.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "zururedu.h"

namespace {
constexpr int kThreads = 8;
constexpr long kLinesBeforeExit = 200;
// Static, not on main's stack: the threads outlive main.
std::atomic<long> g_finished[kThreads];

void TraceForever(int thread) {
    const unsigned char bytes[4] = {1, 2, 3, 4};
    for (long line = 0;; ++line) {
        // Refused by the module filter, racing with the unload's reset of the list.
        DebugMessage("OTHER", ZURUREDU_LEVEL_INFO, "refused %d", thread);
        debug_dump_buffer("OTHER", ZURUREDU_LEVEL_INFO, "refused", bytes, sizeof bytes, 0);
        DebugMessage("EXIT", ZURUREDU_LEVEL_INFO, "thread %d line %07ld", thread, line);
        g_finished[thread].store(line + 1, std::memory_order_release);
    }
}
}  // namespace

int main() {
    alarm(60);  // a hang ends the process by a signal the test sees
    for (int t = 0; t < kThreads; ++t) std::thread(TraceForever, t).detach();
    for (int t = 0; t < kThreads; ++t) {
        while (g_finished[t].load(std::memory_order_acquire) < kLinesBeforeExit) std::this_thread::yield();
    }
    for (int t = 0; t < kThreads; ++t) {
        std::printf("thread %d finished %ld\n", t, g_finished[t].load(std::memory_order_acquire));
    }
    std::printf("traceFile=%s\n", DConfig.traceFile);
    std::fflush(stdout);
    return 0;  // the threads are still tracing
}

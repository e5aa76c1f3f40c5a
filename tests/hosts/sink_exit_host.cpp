// Host for the sink's exit test: 16 threads trace their known items
// (sink_sequence.h) without end while the process ends, by exit() or, on
// Windows, by ExitProcess. Before it ends the process, main prints per
// thread how many items it had finished: those calls had returned before
// the unload began.
#ifdef _WIN32
#include <windows.h>
#endif

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "host_watchdog.h"
#include "sink_tracer.h"

namespace {
constexpr int kThreads = kSinkMaxThreads;
std::atomic<long> g_finished[kThreads];  // static: the threads outlive main

void TraceForever(int thread) {
    for (long index = 0;; ++index) {
        TraceSinkItem(thread, index);
        g_finished[thread].store(index + 1, std::memory_order_release);
    }
}
}  // namespace

int main(int argc, char** argv) {
    StartHostWatchdog(20);
    const char* end = argc > 1 ? argv[1] : "exit";
    const long itemsBeforeEnd = argc > 2 ? std::atol(argv[2]) : kSinkRound;
    PrintSinkBuffers(kThreads);
    for (int t = 0; t < kThreads; ++t) std::thread(TraceForever, t).detach();
    for (int t = 0; t < kThreads; ++t) {
        while (g_finished[t].load(std::memory_order_acquire) < itemsBeforeEnd) std::this_thread::yield();
    }
    std::printf("pid=%u\ntraceFile=%s\n", static_cast<unsigned>(DConfig.pid), DConfig.traceFile);
    for (int t = 0; t < kThreads; ++t) {
        std::printf("thread %d finished %ld\n", t, g_finished[t].load(std::memory_order_acquire));
    }
    std::fflush(stdout);
#ifdef _WIN32
    if (std::strcmp(end, "ExitProcess") == 0) ExitProcess(0);  // no C library exit first
#endif
    if (std::strcmp(end, "exit") == 0) std::exit(0);
    return 3;  // an end this platform does not have
}

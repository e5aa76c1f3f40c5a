// Host for the first-call-at-exit test: 16 threads wait at a gate, main
// opens it and ends the process at once, so the threads' first trace calls
// (the settings load) meet the unload. The threads then trace their known
// items (sink_sequence.h) until the process is gone.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "host_watchdog.h"
#include "sink_tracer.h"

namespace {
std::atomic<bool> g_open{false};
std::atomic<int> g_waiting{0};

void TraceAfterGate(int thread) {
    g_waiting.fetch_add(1);
    while (!g_open.load(std::memory_order_acquire)) {
    }
    for (long index = 0;; ++index) TraceSinkItem(thread, index);
}
}  // namespace

int main() {
    StartHostWatchdog(20);
    PrintSinkBuffers(kSinkMaxThreads);
    std::fflush(stdout);
    for (int t = 0; t < kSinkMaxThreads; ++t) std::thread(TraceAfterGate, t).detach();
    while (g_waiting.load() < kSinkMaxThreads) std::this_thread::yield();
    g_open.store(true, std::memory_order_release);
    std::exit(0);
}

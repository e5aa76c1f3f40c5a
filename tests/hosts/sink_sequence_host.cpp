// Host for the sink's whole-file test: T threads, released together, each
// trace R rounds of their known items (sink_sequence.h); then the host
// prints its pid, each thread's dump buffer and the trace file.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "host_watchdog.h"
#include "sink_tracer.h"

int main(int argc, char** argv) {
    StartHostWatchdog(240);
    const int threads = argc > 1 ? std::atoi(argv[1]) : 1;
    const long rounds = argc > 2 ? std::atol(argv[2]) : 1;
    if (threads < 1 || threads > kSinkMaxThreads) return 2;
    std::atomic<int> ready{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < threads) std::this_thread::yield();
            for (long i = 0; i < rounds * kSinkRound; ++i) TraceSinkItem(t, i);
        });
    }
    for (std::thread& t : pool) t.join();
    PrintSinkBuffers(threads);
    std::printf("pid=%u\ntraceFile=%s\n", static_cast<unsigned>(DConfig.pid), DConfig.traceFile);
    return 0;
}

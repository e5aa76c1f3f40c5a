// Host for the sink's whole-file test: T threads, released together, each
// trace R rounds of their known items (sink_sequence.h); then the host
// prints its pid, each thread's dump buffer and the trace file.
#include <cstdio>
#include <cstdlib>

#include "host_watchdog.h"
#include "sink_tracer.h"
#include "threads_together.h"

int main(int argc, char** argv) {
    StartHostWatchdog(240);
    const int threads = argc > 1 ? std::atoi(argv[1]) : 1;
    const long rounds = argc > 2 ? std::atol(argv[2]) : 1;
    if (threads < 1 || threads > kSinkMaxThreads) return 2;
    RunThreadsTogether(threads, [rounds](int t) {
        for (long i = 0; i < rounds * kSinkRound; ++i) TraceSinkItem(t, i);
    });
    PrintSinkBuffers(threads);
    std::printf("pid=%u\ntraceFile=%s\n", static_cast<unsigned>(DConfig.pid), DConfig.traceFile);
    return 0;
}

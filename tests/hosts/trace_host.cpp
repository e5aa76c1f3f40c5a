// Host for fresh-load tests: T threads each trace N lines (and, with "dump",
// dump a buffer; with "macro-dump", the lines go through the header's inline
// gate and each is followed by a dump), all starting at once or, given a
// fifth argument S, thread t S x t microseconds after the others; then it
// prints DConfig. With
// "dump-only" the process makes one call, a dump of 20 zero bytes, and
// prints its address as a decimal number.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "threads_together.h"
#include "zururedu.h"

int main(int argc, char** argv) {
    int threads = argc > 1 ? std::atoi(argv[1]) : 1;
    int lines = argc > 2 ? std::atoi(argv[2]) : 1;
    const bool macro = argc > 3 && std::strcmp(argv[3], "macro-dump") == 0;
    const bool dump = macro || (argc > 3 && std::strcmp(argv[3], "dump") == 0);
    if (argc > 3 && std::strcmp(argv[3], "dump-only") == 0) {
        static const unsigned char zeros[20] = {0};
        // As a number: the test writes it as the platform's C library does.
        std::printf("dumpAddress=%llu\n", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(zeros)));
        debug_dump_buffer("HOST", ZURUREDU_LEVEL_INFO, "dump", zeros, sizeof zeros, 0);
        threads = 0;
    }
    const int staggerMicroseconds = argc > 4 ? std::atoi(argv[4]) : 0;
    RunThreadsTogether(threads, [&](int t) {
        std::this_thread::sleep_for(std::chrono::microseconds(staggerMicroseconds * t));
        for (int i = 0; i < lines; ++i) {
            const char* payload = "payload-payload-payload-payload";
            if (macro) {
                ZURUREDU_TRACE("HOST", ZURUREDU_LEVEL_INFO, "thread %03d line %05d %s", t, i, payload);
            } else {
                DebugMessage("HOST", ZURUREDU_LEVEL_INFO, "thread %03d line %05d %s", t, i, payload);
            }
            if (dump) {
                unsigned char bytes[20];
                std::memset(bytes, t, sizeof bytes);
                debug_dump_buffer("HOST", ZURUREDU_LEVEL_INFO, "dump", bytes, sizeof bytes, 0);
            }
        }
    });
    std::printf("state=%d level=%u buflen=%u toDebugger=%u append=%u pid=%u\nmodules=%s\ntraceFile=%s\n",
                static_cast<int>(DConfig.state), static_cast<unsigned>(DConfig.level),
                static_cast<unsigned>(DConfig.buflen), static_cast<unsigned>(DConfig.toDebugger),
                static_cast<unsigned>(DConfig.append), static_cast<unsigned>(DConfig.pid),
                DConfig.modules, DConfig.traceFile);
    return 0;
}

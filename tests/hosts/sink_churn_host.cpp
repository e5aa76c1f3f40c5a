// Host for the thread churn test: N threads in all, at most K alive at a
// time (as a thread pool replaces its workers), each traces the one line
// "churn I" and ends. Prints the resident memory once the first 2,000
// threads have ended and once the last has, then the trace file.
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "host_watchdog.h"
#include "resident_memory.h"
#include "zururedu.h"

int main(int argc, char** argv) {
    StartHostWatchdog(540);
    const long threads = argc > 1 ? std::atol(argv[1]) : 1;
    const size_t alive = argc > 2 ? static_cast<size_t>(std::atol(argv[2])) : 4;
    constexpr long kFirst = 2000;
    std::vector<std::thread> pool(alive);
    unsigned long long afterFirst = 0;
    for (long i = 0; i < threads; ++i) {
        std::thread& slot = pool[static_cast<size_t>(i) % alive];
        if (slot.joinable()) slot.join();
        if (i == kFirst) {
            for (std::thread& t : pool) {
                if (t.joinable()) t.join();
            }
            afterFirst = ResidentBytes();
        }
        slot = std::thread([i] { DebugMessage("CHURN", ZURUREDU_LEVEL_INFO, "churn %06ld", i); });
    }
    for (std::thread& t : pool) {
        if (t.joinable()) t.join();
    }
    std::printf("residentAfterFirst=%llu\nresidentAfterLast=%llu\ntraceFile=%s\n", afterFirst, ResidentBytes(),
                DConfig.traceFile);
    return 0;
}

/*
 * Keeps a list that AllocationProbe constructors fill during static initialisation, and measures
 * every entry by reading the process-wide allocation counter before and after a loop of calls.
 */
#include "allocation_probes.h"

#include <cstdio>
#include <vector>

#include "allocation_counter.h"

namespace {
struct Probe {
    const char* name;
    void (*call)();
    int64_t expected;
};

std::vector<Probe>& Probes() {
    // Built on first use, so probes constructed in other source files can register whatever the
    // order of static initialisation.
    static std::vector<Probe> probes;
    return probes;
}

constexpr int kWarmUpCalls = 100;  // first-use allocations (time zone, buffers) are not per call
constexpr int kCountedCalls = 1000;
}  // namespace

AllocationProbe::AllocationProbe(const char* name, void (*call)(), int64_t expected) {
    Probes().push_back({name, call, expected});
}

bool PrintAllocationTable() {
    bool allMet = true;
    std::printf("\nHeap allocations per call (replaced malloc/calloc/realloc, %d calls)\n", kCountedCalls);
    std::printf("%-28s %12s %10s\n", "call", "per call", "target");
    for (const Probe& probe : Probes()) {
        for (int i = 0; i < kWarmUpCalls; ++i) probe.call();
        const uint64_t before = AllocationsSoFar();
        for (int i = 0; i < kCountedCalls; ++i) probe.call();
        const double perCall = static_cast<double>(AllocationsSoFar() - before) / kCountedCalls;
        char target[32] = "";
        if (probe.expected != kNoAllocationTarget) {
            // The match must be exact: one stray allocation in 1000 calls gives 0.001, which
            // misses a target of 0, and fewer than expected misses too.
            const bool met = perCall == static_cast<double>(probe.expected);
            allMet = allMet && met;
            std::snprintf(target, sizeof target, "%lld %s", static_cast<long long>(probe.expected),
                          met ? "met" : "MISSED");
        }
        std::printf("%-28s %12.3f %10s\n", probe.name, perCall, target);
    }
    return allMet;
}

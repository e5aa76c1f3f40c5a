/*
 * Registers a line-writing benchmark per contender and thread count, and turns the medians into
 * rates. RegisterLineRuns must be called for a contender before the benchmarks start; it records
 * the contender, whose column PrintScalingTable later fills through the same RunName that named
 * the benchmark. Times are nanoseconds per line over all threads, so rates at different thread
 * counts compare directly. Verdicts come from PrintTarget, and the speed-up targets are left
 * unchecked on machines with too few cores.
 */
#include "scaling.h"

#include <cstdio>
#include <thread>
#include <vector>

#include "median_collector.h"
#include "workload.h"

namespace {
constexpr const char* kLibrary = "zururedu";
constexpr const char* kMtPeer = "spdlog_mt";
// Takes the last element, which is the largest count only while kScalingThreads is in ascending
// order.
constexpr int kMostThreads = kScalingThreads[sizeof kScalingThreads / sizeof *kScalingThreads - 1];
constexpr unsigned kCoresForSpeedUp = 8;  // the speed-up targets need this many cores

struct SpeedUpTarget {
    int threads;
    const char* contender;
    int againstThreads;
    const char* against;
    double atLeast;  // lines per second of the first over those of the second
};

const SpeedUpTarget kSpeedUpTargets[] = {
    {kMostThreads, kLibrary, 1, kLibrary, 3.0},
    {kMostThreads, kLibrary, kMostThreads, kMtPeer, 10.0},
};

std::vector<const char*>& Contenders() {
    // Columns appear in registration order; the function-local static exists by the first
    // registration, wherever that happens.
    static std::vector<const char*> contenders;
    return contenders;
}

std::string RunName(int threads, const char* contender) { return LineGroup(threads) + "/" + contender; }

// Lines per second of a run from its median ns per line over all threads; negative when it did not run.
double LinesPerSecond(const std::map<std::string, double>& medians, int threads, const char* contender) {
    const double ns = Median(medians, RunName(threads, contender));
    // 250 ns a line becomes 4,000,000 lines per second, shown as 4.000 in the table.
    return ns > 0 ? 1e9 / ns : -1.0;
}

// Prints one target's line; false when it is missed. A target whose runs were filtered out passes.
bool PrintTarget(const std::map<std::string, double>& medians, int threads, const char* contender,
                 int againstThreads, const char* against, double atLeast) {
    const double value = LinesPerSecond(medians, threads, contender);
    const double reference = LinesPerSecond(medians, againstThreads, against);
    if (value < 0 || reference <= 0) return true;
    const double ratio = value / reference;
    const bool met = ratio >= atLeast;
    std::printf("%-26s >= %4.1f x %-26s %7.3fx  %s\n", RunName(threads, contender).c_str(), atLeast,
                RunName(againstThreads, against).c_str(), ratio, met ? "met" : "MISSED");
    return met;
}
}  // namespace

std::string LineGroup(int threads) {
    // 8 gives "line_8_threads", the same group name the results table looks for.
    return threads == 1 ? std::string("line") : "line_" + std::to_string(threads) + "_threads";
}

bool RegisterLineRuns(const char* contender, void (*run)(benchmark::State&)) {
    Contenders().push_back(contender);
    for (int threads : kScalingThreads) {
        // The lines are shared out among the threads, so the total stays about the same at each
        // count; the integer division drops a remainder.
        benchmark::RegisterBenchmark(RunName(threads, contender).c_str(), run)
            ->Threads(threads)
            ->UseRealTime()
            ->Iterations(kLinesPerRun / threads)
            ->Repetitions(kRepetitions);
    }
    return true;
}

bool PrintScalingTable(const std::map<std::string, double>& medians) {
    std::printf("\nScaling: millions of lines per second, all threads writing one file per contender\n");
    std::printf("%-8s", "threads");
    for (const char* contender : Contenders()) std::printf(" %16s", contender);
    std::printf("\n");
    for (int threads : kScalingThreads) {
        std::printf("%-8d", threads);
        for (const char* contender : Contenders()) {
            const double rate = LinesPerSecond(medians, threads, contender);
            if (rate < 0) {
                std::printf(" %16s", "");
            } else {
                std::printf(" %16.3f", rate / 1e6);
            }
        }
        std::printf("\n");
    }

    bool allMet = true;
    std::printf("\nScaling targets (lines per second)\n");
    for (int threads : kScalingThreads) {
        if (threads == 1) continue;
        // PrintTarget stands on the left of && so that its line is printed even after an earlier
        // miss.
        allMet = PrintTarget(medians, threads, kLibrary, 1, kLibrary, 1.0) && allMet;
    }
    const unsigned cores = std::thread::hardware_concurrency();
    for (const SpeedUpTarget& t : kSpeedUpTargets) {
        // hardware_concurrency may return 0 when the count is unknown, which also lands in this
        // branch and leaves allMet alone.
        if (cores < kCoresForSpeedUp) {
            std::printf("%-26s >= %4.1f x %-26s not checked: %u cores, fewer than %u\n",
                        RunName(t.threads, t.contender).c_str(), t.atLeast,
                        RunName(t.againstThreads, t.against).c_str(), cores, kCoresForSpeedUp);
            continue;
        }
        allMet = PrintTarget(medians, t.threads, t.contender, t.againstThreads, t.against, t.atLeast) && allMet;
    }
    return allMet;
}
